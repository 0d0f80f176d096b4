// Reading arguments from the fast calling convention's vector. The fast path
// takes only exact types, whose values can be read without running Python
// code and without any error; everything else goes, as a tuple, to the
// interpreter's own parser, so that every conversion, error and warning is
// exactly what it was with an argument tuple.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <climits>

#include "owned_ref.h"

namespace quorvane {

// An exact float, narrowed to single precision as the parser's "f" does.
inline bool exact_float_argument(PyObject *argument, float &value) {
  if (!PyFloat_CheckExact(argument))
    return false;
  value = static_cast<float>(PyFloat_AS_DOUBLE(argument));
  return true;
}

// An exact int within the range of the parser's "i".
inline bool exact_int_argument(PyObject *argument, int &value) {
  if (!PyLong_CheckExact(argument))
    return false;
  int overflow;
  // Cannot fail for an exact int: out of range is reported in `overflow`.
  const long integer = PyLong_AsLongAndOverflow(argument, &overflow);
  if (overflow != 0 || integer < INT_MIN || integer > INT_MAX)
    return false;
  value = static_cast<int>(integer);
  return true;
}

// The positional arguments as the tuple the parser takes.
inline OwnedRef argument_tuple(PyObject *const *args, Py_ssize_t nargs) {
  OwnedRef tuple(PyTuple_New(nargs));
  if (!tuple)
    return tuple;
  for (Py_ssize_t index = 0; index < nargs; ++index) {
    Py_INCREF(args[index]);
    PyTuple_SET_ITEM(tuple.get(), index, args[index]);
  }
  return tuple;
}

// Whether a fast call passed any keyword argument.
inline bool has_keywords(PyObject *kwnames) {
  return kwnames && PyTuple_GET_SIZE(kwnames) != 0;
}

// The keyword arguments of a vectorcall that has_keywords, as the dictionary
// the creation and initialisation slots take.
inline OwnedRef keyword_dict(PyObject *const *values, PyObject *kwnames) {
  OwnedRef dict(PyDict_New());
  if (!dict)
    return dict;
  for (Py_ssize_t index = 0; index < PyTuple_GET_SIZE(kwnames); ++index)
    if (PyDict_SetItem(dict.get(), PyTuple_GET_ITEM(kwnames, index),
                       values[index]) < 0)
      return OwnedRef();
  return dict;
}

// Whether a function that takes `count` objects got that many; otherwise the
// parser's own error for the count, from `format` ("OO" for two objects,
// at most four).
inline bool object_count(PyObject *const *args, Py_ssize_t nargs,
                         Py_ssize_t count, const char *format) {
  if (nargs == count)
    return true;
  const OwnedRef parsed = argument_tuple(args, nargs);
  // Room for the longest format, "OOOO"; the parser never stores into it,
  // since it is called only with the wrong count.
  PyObject *ignored[4];
  if (parsed)
    PyArg_ParseTuple(parsed.get(), format, &ignored[0], &ignored[1],
                     &ignored[2], &ignored[3]);
  return false;
}

// The functions refuse keywords exactly as the interpreter refuses them for
// a function that takes an argument tuple.
inline bool refuse_keywords(const char *name, PyObject *kwnames) {
  if (!has_keywords(kwnames))
    return false;
  PyErr_Format(PyExc_TypeError, "%.200s() takes no keyword arguments", name);
  return true;
}

} // namespace quorvane
