// The places where the C API differs between the interpreters we support.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace quorvane {

// Keyword lists for PyArg_ParseTupleAndKeywords: CPython 3.13 takes
// `char *const *`, earlier versions take `char **`. Keyword tables are kept
// as `const char *` arrays and converted here, and only here.
#if PY_VERSION_HEX >= 0x030D0000
using KeywordList = char *const *;
#else
using KeywordList = char **;
#endif

inline KeywordList keyword_list(const char *const *names) {
  return const_cast<KeywordList>(names);
}

} // namespace quorvane
