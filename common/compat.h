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

// A static type object starts life with one reference, as
// PyVarObject_HEAD_INIT would give it, so that it is never deallocated.
inline void set_static_refcount(PyObject *object) {
#if PY_VERSION_HEX >= 0x03090000
  Py_SET_REFCNT(object, 1);
#else
  Py_REFCNT(object) = 1;
#endif
}

} // namespace quorvane
