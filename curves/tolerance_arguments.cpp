// The shared arguments and refusals of the functions that work within a
// tolerance (see tolerance_arguments.h).
#include "tolerance_arguments.h"

#include <limits>

#include "arguments.h"
#include "errors.h"

namespace arcwright {

PyObject *refuse_tolerance(const char *format, double tolerance) {
  // PyUnicode_FromFormat has no conversion for a C double, so the tolerance is boxed as a Python
  // float for the format's %R to show.
  const OwnedRef shown(PyFloat_FromDouble(tolerance));
  if (!shown)
    return nullptr;
  return quorvane::raise_with_message(
      PyExc_ValueError, OwnedRef(PyUnicode_FromFormat(format, shown.get())));
}

PyObject *refuse_tolerance(const char *format, double tolerance, double value) {
  const OwnedRef shown(PyFloat_FromDouble(tolerance));
  const OwnedRef other(PyFloat_FromDouble(value));
  // Both objects are made before this one test; whichever exists is released by its OwnedRef, and
  // the failed allocation's MemoryError stays pending.
  if (!shown || !other)
    return nullptr;
  return quorvane::raise_with_message(
      PyExc_ValueError,
      OwnedRef(PyUnicode_FromFormat(format, shown.get(), other.get())));
}

bool check_tolerance(double tolerance) {
  // NaN fails the first comparison, as do zero and negatives; infinity passes it and fails the
  // second.
  if (tolerance > 0.0 && tolerance < std::numeric_limits<double>::infinity())
    return true;
  refuse_tolerance("tolerance must be a positive finite number, not %R",
                   tolerance);
  return false;
}

bool check_weights(const RationalCurve &curve) {
  // The loop below would accept an empty curve without testing anything, so it is refused here.
  if (curve.count == 0) {
    quorvane::raise_with_message(
        PyExc_ValueError,
        OwnedRef(PyUnicode_FromString("a rational curve needs at least one "
                                      "control point to be drawn")));
    return false;
  }
  // The smallest normal single-precision value: zero, negative and subnormal weights all fall
  // below it.
  constexpr double least = 0x1p-126;
  const double most = static_cast<double>(std::numeric_limits<float>::max());
  for (Py_ssize_t i = 0; i < curve.count; ++i) {
    const double w = curve.weight[i];
    // Written as a negated range so that a NaN weight, for which both comparisons are false, is
    // refused too.
    if (!(w >= least && w <= most)) {
      const OwnedRef shown(PyFloat_FromDouble(w));
      if (shown)
        quorvane::raise_with_message(
            PyExc_ValueError,
            OwnedRef(PyUnicode_FromFormat(
                "weights must lie between 2**-126 and the largest "
                "single-precision value to be drawn, not %R at index %zd",
                shown.get(), i)));
      return false;
    }
  }
  return true;
}

bool curve_and_tolerance(const char *name, PyObject *const *args,
                         Py_ssize_t nargs, PyObject *kwnames,
                         BezierCurve &curve, double &tolerance) {
  if (quorvane::refuse_keywords(name, kwnames))
    return false;
  PyObject *points;
  // Declared outside the branch because "O" yields borrowed references: the tuple must outlive the
  // reading of points below.
  OwnedRef parsed;
  // An exact float is read without building a tuple. Anything else, such as an int tolerance of 1
  // or a wrong argument count, goes to the parser, which converts it or raises.
  if (nargs == 2 && PyFloat_CheckExact(args[1])) {
    points = args[0];
    tolerance = PyFloat_AS_DOUBLE(args[1]);
  } else {
    parsed = quorvane::argument_tuple(args, nargs);
    if (!parsed || !PyArg_ParseTuple(parsed.get(), "Od", &points, &tolerance))
      return false;
  }
  return prepare_curve(points, curve) && check_tolerance(tolerance);
}

bool curve_and_tolerance(const char *name, PyObject *const *args,
                         Py_ssize_t nargs, PyObject *kwnames,
                         RationalCurve &curve, double &tolerance) {
  if (quorvane::refuse_keywords(name, kwnames))
    return false;
  PyObject *points;
  PyObject *weights;
  OwnedRef parsed;
  if (nargs == 3 && PyFloat_CheckExact(args[2])) {
    points = args[0];
    weights = args[1];
    tolerance = PyFloat_AS_DOUBLE(args[2]);
  } else {
    parsed = quorvane::argument_tuple(args, nargs);
    if (!parsed ||
        !PyArg_ParseTuple(parsed.get(), "OOd", &points, &weights, &tolerance))
      return false;
  }
  // check_weights comes after prepare_curve because it reads the count and weights stored in
  // curve; && stops at the first failure, leaving that error pending.
  return prepare_curve(points, weights, curve) && check_tolerance(tolerance) &&
         check_weights(curve);
}

} // namespace arcwright
