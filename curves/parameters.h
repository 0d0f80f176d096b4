// Sampling a curve at many parameters: every parameter of an iterable, or of
// a buffer of C doubles or floats, converted as the single-call functions
// convert t, and one new [x, y] list per parameter.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstring>

#include "coordinates.h"
#include "owned_ref.h"

namespace arcwright {

// The parameter as the parser's "f" converts it: the interpreter's float
// conversion (with its own TypeError), narrowed to single precision.
inline bool parameter_value(PyObject *item, float &t) {
  if (PyFloat_CheckExact(item)) {
    t = static_cast<float>(PyFloat_AS_DOUBLE(item));
    return true;
  }
  const double value = PyFloat_AsDouble(item);
  if (value == -1.0 && PyErr_Occurred())
    return false;
  t = static_cast<float>(value);
  return true;
}

// Which C type a one-dimensional buffer holds, if it is one read directly.
enum class BufferItems { doubles, floats, other };

inline bool is_format(const char *format, char code) {
  // Native order and size, spelled with or without '@' or '=', or with the
  // machine's own byte order named: '<' on a little-endian machine, '>' on a
  // big-endian one. The other order is not read here: it is iterated.
  const char plain[2] = {code, '\0'};
  const char native[3] = {'@', code, '\0'};
  const char standard[3] = {'=', code, '\0'};
  const char own_order[3] = {PY_LITTLE_ENDIAN ? '<' : '>', code, '\0'};
  return std::strcmp(format, plain) == 0 || std::strcmp(format, native) == 0 ||
         std::strcmp(format, standard) == 0 ||
         std::strcmp(format, own_order) == 0;
}

inline BufferItems buffer_items(const Py_buffer &view) {
  if (view.ndim != 1 || view.suboffsets || !view.format || !view.shape)
    return BufferItems::other;
  if (view.itemsize == sizeof(double) && is_format(view.format, 'd'))
    return BufferItems::doubles;
  if (view.itemsize == sizeof(float) && is_format(view.format, 'f'))
    return BufferItems::floats;
  return BufferItems::other;
}

// Item k of a buffer that buffer_items accepted, as the Python float holding
// it: a float widens exactly.
inline double buffer_value(const Py_buffer &view, BufferItems items,
                           Py_ssize_t k) {
  const Py_ssize_t stride = view.strides ? view.strides[0] : view.itemsize;
  const char *item = static_cast<const char *>(view.buf) + k * stride;
  if (items == BufferItems::doubles) {
    double value;
    std::memcpy(&value, item, sizeof(value));
    return value;
  }
  float value;
  std::memcpy(&value, item, sizeof(value));
  return static_cast<double>(value);
}

// The same, narrowed as a Python float holding it would be.
inline float buffer_parameter(const Py_buffer &view, BufferItems items,
                              Py_ssize_t k) {
  return static_cast<float>(buffer_value(view, items, k));
}

// The points of a buffer of doubles or floats, read without a float object
// per parameter. The export keeps the memory alive and unresizable
// meanwhile, whatever a collection run by an allocation does.
template <typename PointAt>
PyObject *points_of_buffer(const Py_buffer &view, BufferItems items,
                           const PointAt &point_at) {
  const Py_ssize_t count = view.shape[0];
  OwnedRef result(PyList_New(count));
  if (!result)
    return nullptr;
  for (Py_ssize_t k = 0; k < count; ++k) {
    PyObject *point = make_point(point_at(buffer_parameter(view, items, k)));
    if (!point)
      return nullptr;
    PyList_SET_ITEM(result.get(), k, point);
  }
  return result.release();
}

// The points of any iterable of numbers, in order.
template <typename PointAt>
PyObject *points_of_iterable(PyObject *ts, const PointAt &point_at) {
  const OwnedRef iterator(PyObject_GetIter(ts));
  if (!iterator)
    return nullptr;
  OwnedRef result(PyList_New(0));
  if (!result)
    return nullptr;
  for (;;) {
    // Held while its conversion runs, which may be Python code.
    const OwnedRef item(PyIter_Next(iterator.get()));
    if (!item)
      return PyErr_Occurred() ? nullptr : result.release();
    float t;
    if (!parameter_value(item.get(), t))
      return nullptr;
    const OwnedRef point(make_point(point_at(t)));
    if (!point || PyList_Append(result.get(), point.get()) < 0)
      return nullptr;
  }
}

// A new list of point_at(t) as [x, y] for every parameter t of ts: a
// one-dimensional buffer of C doubles or floats is read directly, anything
// else is iterated. Null with the error pending.
template <typename PointAt>
PyObject *points_at_parameters(PyObject *ts, const PointAt &point_at) {
  if (PyObject_CheckBuffer(ts)) {
    Py_buffer view;
    if (PyObject_GetBuffer(ts, &view, PyBUF_FULL_RO) == 0) {
      const BufferItems items = buffer_items(view);
      PyObject *result = items == BufferItems::other
                             ? nullptr
                             : points_of_buffer(view, items, point_at);
      PyBuffer_Release(&view);
      if (items != BufferItems::other)
        return result;
    } else if (PyErr_ExceptionMatches(PyExc_BufferError)) {
      // An exporter that cannot describe itself so: iterate it instead.
      PyErr_Clear();
    } else {
      return nullptr;
    }
  }
  return points_of_iterable(ts, point_at);
}

} // namespace arcwright
