// The places where the C API differs between the interpreters we support,
// and the one place where the compilers do.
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

// A function bound with METH_FASTCALL | METH_KEYWORDS: public under this
// name from CPython 3.13, with a leading underscore before.
#if PY_VERSION_HEX >= 0x030D0000
using FastFunction = PyCFunctionFastWithKeywords;
#else
using FastFunction = _PyCFunctionFastWithKeywords;
#endif

// The method table stores every function as a PyCFunction; its flags tell
// the interpreter which signature to call it with.
inline PyCFunction method_table_entry(FastFunction function) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

// CPython 3.9 and newer call a type through its tp_vectorcall when it has
// one; 3.8 has the field but never calls it, so it is left empty there and
// every call takes the creation and initialisation slots.
inline void set_type_vectorcall(PyTypeObject &type, vectorcallfunc call) {
#if PY_VERSION_HEX >= 0x03090000
  type.tp_vectorcall = call;
#else
  static_cast<void>(type);
  static_cast<void>(call);
#endif
}

// Two doubles handled as one value, for arithmetic done alike on both: a
// vector type where the compiler offers one (GCC and Clang, on every target:
// SSE2 on x86, NEON on arm64, scalar code where there is no vector unit),
// elsewhere a pair with the same operations. Each lane is rounded as a double
// would be, with no contraction (the build turns it off), so the results do
// not depend on which of the two is used.
#if defined(__GNUC__)
typedef double DoublePair __attribute__((vector_size(16)));
#else
struct DoublePair {
  double lane[2];
  double operator[](int i) const { return lane[i]; }
};

inline DoublePair operator*(const DoublePair &a, const DoublePair &b) {
  return {{a.lane[0] * b.lane[0], a.lane[1] * b.lane[1]}};
}

inline DoublePair operator+(const DoublePair &a, const DoublePair &b) {
  return {{a.lane[0] + b.lane[0], a.lane[1] + b.lane[1]}};
}
#endif

} // namespace quorvane
