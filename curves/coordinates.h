// Reading control points: list access that keeps what it takes alive, the
// coordinate conversion, and the messages that report a bad control point.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "owned_ref.h"

namespace arcwright {

using quorvane::OwnedRef;

// Element `index` of a list, as a strong reference. Null with the list's
// IndexError pending when the list has become shorter during the call.
OwnedRef list_element(PyObject *list, Py_ssize_t index);

// Item `index` of a control point, as a strong reference, or null (with no
// error pending) when the control point has no such item.
OwnedRef coordinate_item(PyObject *point, Py_ssize_t index);

// The number test that a coordinate must pass; a missing item fails it.
inline bool is_coordinate(const OwnedRef &item) {
  return item && PyNumber_Check(item.get()) == 1;
}

// Converts a coordinate to a signed 64-bit integer exactly as CPython 3.8's
// PyLong_AsLongLong does, on every interpreter, then rounds that integer once
// to single precision. False with the conversion's error pending.
bool coordinate_value(PyObject *item, float &value);

// repr(item), or "<NULL>" for a missing item: the text a release interpreter
// prints for a missing object.
OwnedRef coordinate_repr(const OwnedRef &item);

// Raises the module's error with a composed message and returns null. A
// message that could not be composed (a failing __repr__, no memory) raises
// the module's error without a value, with the reason as its context.
PyObject *raise_curve_error(OwnedRef message);

// Raises the module's error with a fixed message and returns null.
PyObject *raise_curve_error(const char *message);

// A new list [x, y] of two floats, each exactly the single-precision value.
PyObject *make_point(float x, float y);

} // namespace arcwright
