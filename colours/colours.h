// The record that all four colour types share, and the slots that fill it.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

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

} // namespace tintwell
