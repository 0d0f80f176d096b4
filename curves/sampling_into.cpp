// Sampling a curve straight into a caller's buffer of C floats or doubles:
// x0, y0, x1, y1, ... written into `out`, with no Python object per
// parameter or point. Everything that can fail (the curve, out's kind, the
// parameters, the item count) is settled before the first item is written,
// so that a call that fails leaves out as it was.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "arguments.h"
#include "curves.h"
#include "errors.h"
#include "float_values.h"
#include "held_buffer.h"
#include "parameters.h"
#include "point_blocks.h"
#include "prepared_curves.h"

namespace arcwright {

namespace {

using quorvane::HeldBuffer;

// The parameters of a call, taken as bezier_curve_points takes them: a
// one-dimensional buffer of C doubles or floats is read directly (its
// export held until the call ends), anything else is iterated and every
// item converted before any point is written.
class Parameters {
public:
  // False with the error pending, the same error bezier_curve_points
  // raises for these parameters.
  bool read(PyObject *ts) {
    if (PyObject_CheckBuffer(ts)) {
      if (buffer_.acquire(ts, PyBUF_FULL_RO)) {
        items_ = buffer_items(buffer_.view());
        if (items_ != BufferItems::other)
          return true;
        buffer_.release();
      } else if (PyErr_ExceptionMatches(PyExc_BufferError)) {
        // An exporter that cannot describe itself so: iterate it instead.
        PyErr_Clear();
      } else {
        return false;
      }
    }
    return read_iterable(ts);
  }

  Py_ssize_t count() const noexcept {
    return direct() ? buffer_.view().shape[0] : values_.size();
  }

  // Whether the buffer read directly shares any memory with `out`.
  bool overlaps(const Py_buffer &out) const noexcept {
    if (!direct() || count() == 0 || out.len == 0)
      return false;
    const Py_buffer &view = buffer_.view();
    const Py_ssize_t stride = view.strides ? view.strides[0] : view.itemsize;
    // Unsigned arithmetic: a negative stride wraps to the same address.
    const auto first = reinterpret_cast<std::uintptr_t>(view.buf);
    const std::uintptr_t last =
        first + static_cast<std::uintptr_t>(count() - 1) *
                    static_cast<std::uintptr_t>(stride);
    const std::uintptr_t low = std::min(first, last);
    const std::uintptr_t high =
        std::max(first, last) + static_cast<std::uintptr_t>(view.itemsize);
    const auto out_low = reinterpret_cast<std::uintptr_t>(out.buf);
    const std::uintptr_t out_high =
        out_low + static_cast<std::uintptr_t>(out.len);
    return low < out_high && out_low < high;
  }

  // Converts the buffer's parameters into values of their own, so that
  // writing into memory they share no longer changes them. False with
  // MemoryError pending.
  bool copy_buffer() {
    const Py_ssize_t total = count();
    if (!values_.reserve(total))
      return false;
    for (Py_ssize_t k = 0; k < total; ++k)
      values_.append(buffer_parameter(buffer_.view(), items_, k));
    items_ = BufferItems::other;
    return true;
  }

  // Parameters start .. start + lanes - 1 into t.
  void gather(Py_ssize_t start, int lanes, float *t) const noexcept {
    if (!direct()) {
      for (int k = 0; k < lanes; ++k)
        t[k] = values_[start + k];
      return;
    }
    for (int k = 0; k < lanes; ++k)
      t[k] = buffer_parameter(buffer_.view(), items_, start + k);
  }

private:
  bool direct() const noexcept { return items_ != BufferItems::other; }

  bool read_iterable(PyObject *ts) {
    const OwnedRef iterator(PyObject_GetIter(ts));
    if (!iterator)
      return false;
    // A hint only: a conversion may make the list longer or shorter.
    if ((PyList_CheckExact(ts) || PyTuple_CheckExact(ts)) &&
        !values_.reserve(Py_SIZE(ts)))
      return false;
    for (;;) {
      // Held while its conversion runs, which may be Python code.
      const OwnedRef item(PyIter_Next(iterator.get()));
      if (!item)
        return !PyErr_Occurred();
      float t;
      if (!parameter_value(item.get(), t) || !values_.append(t))
        return false;
    }
  }

  HeldBuffer buffer_;
  BufferItems items_ = BufferItems::other;
  FloatValues values_;
};

// Which C type out holds.
enum class OutItems { floats, doubles };

// Requests out's view read-only with its format and strides, so that every
// exporter describes itself fully and the checks below are the module's
// own, in this order: a buffer at all, writable, C floats or doubles in the
// machine's order, C-contiguous. An exporter that refuses even this request
// passes its own error on. False with the error pending (a message that
// cannot be composed leaves its MemoryError).
bool acquire_out(const char *name, PyObject *out, HeldBuffer &held,
                 OutItems &items) {
  if (!PyObject_CheckBuffer(out)) {
    quorvane::raise_with_message(
        PyExc_TypeError,
        OwnedRef(PyUnicode_FromFormat(
            "%s() argument 'out' must be a writable buffer of C "
            "floats or doubles, not %.200s",
            name, Py_TYPE(out)->tp_name)));
    return false;
  }
  if (!held.acquire(out, PyBUF_FULL_RO))
    return false;
  const Py_buffer &view = held.view();
  if (view.readonly) {
    quorvane::raise_with_message(
        PyExc_TypeError,
        OwnedRef(PyUnicode_FromFormat(
            "%s() argument 'out' must be a writable buffer, not a "
            "read-only %.200s",
            name, Py_TYPE(out)->tp_name)));
    return false;
  }
  // No format means unsigned bytes.
  const char *format = view.format ? view.format : "B";
  if (view.itemsize == sizeof(float) && is_format(format, 'f')) {
    items = OutItems::floats;
  } else if (view.itemsize == sizeof(double) && is_format(format, 'd')) {
    items = OutItems::doubles;
  } else {
    quorvane::raise_with_message(
        PyExc_TypeError,
        OwnedRef(PyUnicode_FromFormat(
            "%s() argument 'out' must hold C floats ('f') or C "
            "doubles ('d') in the machine's byte order, not items "
            "of format '%.50s'",
            name, format)));
    return false;
  }
  if (view.suboffsets) {
    quorvane::raise_with_message(
        PyExc_ValueError,
        OwnedRef(PyUnicode_FromFormat(
            "%s() argument 'out' must be C-contiguous, not an "
            "indirect buffer (one with suboffsets)",
            name)));
    return false;
  }
  if (!PyBuffer_IsContiguous(&view, 'C')) {
    const OwnedRef strides(PyTuple_New(view.ndim));
    if (!strides)
      return false;
    for (int dimension = 0; dimension < view.ndim; ++dimension) {
      PyObject *stride = PyLong_FromSsize_t(view.strides[dimension]);
      if (!stride)
        return false;
      PyTuple_SET_ITEM(strides.get(), dimension, stride);
    }
    quorvane::raise_with_message(
        PyExc_ValueError, OwnedRef(PyUnicode_FromFormat(
                              "%s() argument 'out' must be C-contiguous, not a "
                              "buffer with strides %R",
                              name, strides.get())));
    return false;
  }
  return true;
}

// Two items, x and y, for every parameter. Compared by halving, so that no
// count of parameters overflows.
bool has_item_count(const char *name, const Py_buffer &out,
                    Py_ssize_t parameters) {
  const Py_ssize_t items = out.len / out.itemsize;
  if (items % 2 == 0 && items / 2 == parameters)
    return true;
  quorvane::raise_with_message(
      PyExc_ValueError,
      OwnedRef(PyUnicode_FromFormat(
          "%s() argument 'out' must hold 2 items (x and y) for "
          "each of %zd parameters, not %zd items",
          name, parameters, items)));
  return false;
}

template <typename Item>
void store_points(const PointBlock &block, Py_ssize_t start, int lanes,
                  char *target) {
  for (int k = 0; k < lanes; ++k) {
    // A double holds a single-precision value exactly.
    const Item point[2] = {static_cast<Item>(block.x[k]),
                           static_cast<Item>(block.y[k])};
    // The caller's memory need not be aligned for Item.
    std::memcpy(target +
                    2 * (start + k) * static_cast<Py_ssize_t>(sizeof(Item)),
                point, sizeof(point));
  }
}

// Nothing here fails or runs Python code: every point is written.
template <typename Curve>
void write_points(const Curve &curve, const Parameters &parameters,
                  const Py_buffer &out, OutItems items) {
  char *target = static_cast<char *>(out.buf);
  const Py_ssize_t count = parameters.count();
  PointBlock block;
  for (Py_ssize_t start = 0; start < count; start += block_lanes) {
    const int lanes =
        static_cast<int>(std::min<Py_ssize_t>(block_lanes, count - start));
    parameters.gather(start, lanes, block.t);
    // Lanes past the last parameter: any value, their points unused.
    std::fill(block.t + lanes, block.t + block_lanes, 0.5f);
    evaluate_block(curve, block);
    if (items == OutItems::floats)
      store_points<float>(block, start, lanes, target);
    else
      store_points<double>(block, start, lanes, target);
  }
}

// The checks after the curve's, in their order, then the points. The
// exports of out (and of a buffer ts) are held until the call ends, so that
// no Python code run by a parameter's conversion can resize or free the
// memory about to be written.
template <typename Curve>
PyObject *sample_into(const char *name, const Curve &curve, PyObject *ts,
                      PyObject *out) {
  HeldBuffer out_view;
  OutItems items;
  if (!acquire_out(name, out, out_view, items))
    return nullptr;
  Parameters parameters;
  if (!parameters.read(ts) ||
      !has_item_count(name, out_view.view(), parameters.count()))
    return nullptr;
  // Parameters in the memory about to be written are read first, as a
  // separate out would leave them.
  if (parameters.overlaps(out_view.view()) && !parameters.copy_buffer())
    return nullptr;
  write_points(curve, parameters, out_view.view(), items);
  Py_INCREF(out);
  return out;
}

} // namespace

// The control points are tested and converted exactly as one call of
// bezier_curve does, before out or any parameter is looked at; each point
// written is the one bezier_curve gives at that parameter.
PyObject *bezier_curve_points_into(PyObject *, PyObject *const *args,
                                   Py_ssize_t nargs, PyObject *kwnames) {
  if (quorvane::refuse_keywords("bezier_curve_points_into", kwnames))
    return nullptr;
  if (!quorvane::object_count(args, nargs, 3, "OOO"))
    return nullptr;
  BezierCurve curve;
  if (!prepare_curve(args[1], curve))
    return nullptr;
  return sample_into("bezier_curve_points_into", curve, args[0], args[2]);
}

// Both lists are tested and read exactly as one call of
// rational_bezier_curve does, before out or any parameter is looked at.
PyObject *rational_bezier_curve_points_into(PyObject *, PyObject *const *args,
                                            Py_ssize_t nargs,
                                            PyObject *kwnames) {
  if (quorvane::refuse_keywords("rational_bezier_curve_points_into", kwnames))
    return nullptr;
  if (!quorvane::object_count(args, nargs, 4, "OOOO"))
    return nullptr;
  RationalCurve curve;
  if (!prepare_curve(args[1], args[2], curve))
    return nullptr;
  return sample_into("rational_bezier_curve_points_into", curve, args[0],
                     args[3]);
}

} // namespace arcwright
