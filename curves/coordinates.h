// Reading control points: list access that keeps what it takes alive, the
// coordinate conversion, and the messages that report a bad control point.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "float_evaluation.h"
#include "owned_ref.h"

namespace arcwright {

using quorvane::OwnedRef;

// The reads and the int conversion below run for every coordinate of every
// call, so they live here where every evaluator can inline them.

// Element `index` of a list, borrowed: a control point or weight is needed
// only until its items or value are read, and nothing between the two can
// run Python code. Null with PyList_GetItem's own IndexError pending when the
// list has become shorter during the call; the same test, inlined, because
// every element of every call takes it.
inline PyObject *list_element(PyObject *list, Py_ssize_t index) {
  if (index >= PyList_GET_SIZE(list)) {
    PyErr_SetString(PyExc_IndexError, "list index out of range");
    return nullptr;
  }
  return PyList_GET_ITEM(list, index);
}

// Item `index` of a control point, or null (with no error pending) when the
// control point has no such item. A strong reference: converting one
// coordinate can run Python code that frees the others.
inline OwnedRef coordinate_item(PyObject *point, Py_ssize_t index) {
  // A missing coordinate is reported by the caller's own message, which
  // replaces the IndexError a checked read would raise, so skip raising it.
  if (index >= PyList_GET_SIZE(point))
    return OwnedRef();
  return OwnedRef::borrowed(PyList_GET_ITEM(point, index));
}

// The number test that a coordinate must pass; a missing item fails it.
inline bool is_coordinate(const OwnedRef &item) {
  // Every int passes the number test; asking its type flags first spares
  // the common case a call into the interpreter.
  return item && (PyLong_Check(item.get()) || PyNumber_Check(item.get()) == 1);
}

// Both coordinates of a control point, borrowed, when both are ints: an int
// converts without running any Python code, so neither can be freed while
// the other is converted. False when either is missing or not an int.
inline bool int_coordinates(PyObject *point, PyObject *&x, PyObject *&y) {
  if (PyList_GET_SIZE(point) < 2)
    return false;
  x = PyList_GET_ITEM(point, 0);
  y = PyList_GET_ITEM(point, 1);
  return PyLong_Check(x) && PyLong_Check(y);
}

// Converts a coordinate that is not an int the way CPython 3.8's
// PyLong_AsLongLong does; see coordinate_value.
bool non_int_coordinate_value(PyObject *item, float &value);

// Converts a coordinate to a signed 64-bit integer exactly as CPython 3.8's
// PyLong_AsLongLong does, on every interpreter, then rounds that integer once
// to single precision. False with the conversion's error pending.
inline bool coordinate_value(PyObject *item, float &value) {
  if (!PyLong_Check(item))
    return non_int_coordinate_value(item, value);
  const long long integer = PyLong_AsLongLong(item);
  if (integer == -1 && PyErr_Occurred())
    return false;
  // Straight from the 64-bit integer: one rounding, never through double.
  value = static_cast<float>(integer);
  return true;
}

// The texts that show a control point's two coordinates in a message:
// repr() of each, or "<NULL>" for a missing one (the text a release
// interpreter prints for a missing object). Both null when a repr failed.
struct CoordinateTexts {
  OwnedRef x;
  OwnedRef y;
};
CoordinateTexts coordinate_texts(const OwnedRef &x, const OwnedRef &y);

// Raises the module's error with a composed message and returns null. A
// message that could not be composed (a failing __repr__, no memory) raises
// the module's error without a value, with the reason as its context.
PyObject *raise_curve_error(OwnedRef message);

// Raises the module's error with a message that shows `shown` and the index
// of a control point or weight, holding `shown` while its repr runs.
PyObject *raise_curve_error(const char *format, PyObject *shown,
                            Py_ssize_t index);

// The message for an element of control_points that is not a list, shared
// by the Bernstein sum and the rational curve.
PyObject *raise_point_not_a_list(Py_ssize_t index, PyObject *point);

// Raises the module's error with a fixed message and returns null.
PyObject *raise_curve_error(const char *message);

// A point of a curve, in single precision.
struct Point {
  float x;
  float y;
};

// A new list [x, y] of two floats, each exactly the single-precision value.
// Here, where every evaluator can inline it: a sampling call builds one per
// parameter.
inline PyObject *make_point(Point point) {
  OwnedRef list(PyList_New(2));
  if (!list)
    return nullptr;
  PyObject *x = PyFloat_FromDouble(static_cast<double>(point.x));
  if (!x)
    return nullptr;
  PyList_SET_ITEM(list.get(), 0, x);
  PyObject *y = PyFloat_FromDouble(static_cast<double>(point.y));
  if (!y)
    return nullptr;
  PyList_SET_ITEM(list.get(), 1, y);
  return list.release();
}

} // namespace arcwright
