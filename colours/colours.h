// The record that all four colour types share, and the slots that fill it.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>

namespace tintwell {

struct ColourObject {
  PyObject_HEAD
  int red;
  int green;
  int blue;
  // "#rrggbb" and its terminator; empty in a record not yet filled.
  char colour[8];
};

PyObject *new_black_colour(PyTypeObject *type, PyObject *args,
                           PyObject *kwargs);
int init_rgb_colour(PyObject *self, PyObject *args, PyObject *kwargs);
int init_cmyk_colour(PyObject *self, PyObject *args, PyObject *kwargs);
int init_hex_colour(PyObject *self, PyObject *args, PyObject *kwargs);

// Calls of a type through its vectorcall: positional exact ints (exact bytes
// for ColourHex) fill a new record at once; any other call goes through the
// creation and initialisation slots above, unchanged.
PyObject *call_rgb_colour(PyObject *type, PyObject *const *args,
                          std::size_t nargsf, PyObject *kwnames);
PyObject *call_cmyk_colour(PyObject *type, PyObject *const *args,
                           std::size_t nargsf, PyObject *kwnames);
PyObject *call_hex_colour(PyObject *type, PyObject *const *args,
                          std::size_t nargsf, PyObject *kwnames);

} // namespace tintwell
