// Rational (weighted) Bezier curve evaluation in single precision.
#include "arguments.h"
#include "basis.h"
#include "coordinates.h"
#include "curves.h"
#include "parameters.h"
#include "prepared.h"

namespace arcwright {

namespace {

PyObject *raise_weight_error(Py_ssize_t index, PyObject *weight) {
  return raise_curve_error(
      "\n\nGraphicsError: each element of weights must be an integer, not %R "
      "at index %zd",
      weight, index);
}

PyObject *raise_coordinate_error(Py_ssize_t index, const OwnedRef &x,
                                 const OwnedRef &y) {
  const CoordinateTexts shown = coordinate_texts(x, y);
  if (!shown.x)
    return raise_curve_error(OwnedRef());
  return raise_curve_error(OwnedRef(PyUnicode_FromFormat(
      "\n\nGraphicsError: x & y elements of control_points at index %zd must "
      "be an integer, not [%U, %U]",
      index, shown.x.get(), shown.y.get())));
}

} // namespace

// Index i is looked at only after every lower index has been converted.
bool prepare_curve(PyObject *points, PyObject *weights, RationalCurve &curve) {
  if (!PyList_Check(points)) {
    raise_curve_error(OwnedRef(PyUnicode_FromFormat(
        "\n\nGraphicsError: control_points argument for rational bezier "
        "curve must be a list, not %R",
        points)));
    return false;
  }
  if (!PyList_Check(weights)) {
    raise_curve_error(OwnedRef(PyUnicode_FromFormat(
        "\n\nGraphicsError: weights argument for rational bezier curve must "
        "be a list, not %R",
        weights)));
    return false;
  }
  curve.count = PyList_GET_SIZE(points);
  if (curve.count > max_control_points) {
    raise_curve_error(
        "\n\nGraphicsError: The Rational Bezier Curve Function is no longer "
        "accurate after the number of control points exceeds 20, use the "
        "py_rational_bezier_curve() function instead");
    return false;
  }
  if (PyList_GET_SIZE(weights) != curve.count) {
    raise_curve_error("\n\nGraphicsError: the length of weights must "
                      "match the length of control_points");
    return false;
  }
  if (curve.count > 0)
    binomial_row(static_cast<int>(curve.count - 1), curve.binomial);
  for (Py_ssize_t index = 0; index < curve.count; ++index) {
    PyObject *point = list_element(points, index);
    if (!point)
      return false;
    PyObject *weight = list_element(weights, index);
    if (!weight)
      return false;
    if (!PyList_Check(point)) {
      raise_point_not_a_list(index, point);
      return false;
    }
    // Two ints are borrowed: nothing from here to their conversion can run
    // Python code. Other coordinates are held until converted.
    PyObject *int_x;
    PyObject *int_y;
    const bool ints = int_coordinates(point, int_x, int_y);
    OwnedRef x;
    OwnedRef y;
    if (!ints) {
      x = coordinate_item(point, 0);
      y = coordinate_item(point, 1);
    }
    if (!PyFloat_Check(weight)) {
      raise_weight_error(index, weight);
      return false;
    }
    // Read before any conversion can run Python code that frees the weight.
    curve.weight[index] = PyFloat_AS_DOUBLE(weight);
    if (ints) {
      if (!coordinate_value(int_x, curve.x[index]) ||
          !coordinate_value(int_y, curve.y[index]))
        return false;
      continue;
    }
    if (!is_coordinate(x) || !is_coordinate(y)) {
      raise_coordinate_error(index, x, y);
      return false;
    }
    // A failed conversion ends the call at once: the next coordinate's
    // conversion could run Python code, which must not see an error pending.
    if (!coordinate_value(x.get(), curve.x[index]) ||
        !coordinate_value(y.get(), curve.y[index]))
      return false;
  }
  return true;
}

Point curve_point(const RationalCurve &curve, float t) {
  float basis[max_control_points];
  if (curve.count > 0)
    basis_row(static_cast<int>(curve.count - 1), t, curve.binomial, basis);
  float x_sum = 0.0f;
  float y_sum = 0.0f;
  float weight_sum = 0.0f;
  for (Py_ssize_t index = 0; index < curve.count; ++index) {
    const auto weighted_basis = static_cast<float>(
        static_cast<double>(basis[index]) * curve.weight[index]);
    x_sum = x_sum + curve.x[index] * weighted_basis;
    weight_sum = weight_sum + weighted_basis;
    y_sum = y_sum + curve.y[index] * weighted_basis;
  }
  return Point{x_sum / weight_sum, y_sum / weight_sum};
}

PyObject *rational_bezier_curve(PyObject *, PyObject *const *args,
                                Py_ssize_t nargs, PyObject *kwnames) {
  if (quorvane::refuse_keywords("rational_bezier_curve", kwnames))
    return nullptr;
  float t;
  PyObject *points;
  PyObject *weights;
  // Holds the argument tuple of the parser's path: the lists are borrowed.
  OwnedRef parsed;
  if (nargs == 3 && quorvane::exact_float_argument(args[0], t)) {
    points = args[1];
    weights = args[2];
  } else {
    parsed = quorvane::argument_tuple(args, nargs);
    if (!parsed ||
        !PyArg_ParseTuple(parsed.get(), "fOO", &t, &points, &weights))
      return nullptr;
  }
  RationalCurve curve;
  if (!prepare_curve(points, weights, curve))
    return nullptr;
  return make_point(curve_point(curve, t));
}

// Both lists are tested and read once, exactly as one call of
// rational_bezier_curve does, before any parameter is looked at; each point
// is then the one rational_bezier_curve gives at that parameter.
PyObject *rational_bezier_curve_points(PyObject *, PyObject *const *args,
                                       Py_ssize_t nargs, PyObject *kwnames) {
  if (quorvane::refuse_keywords("rational_bezier_curve_points", kwnames))
    return nullptr;
  if (!quorvane::object_count(args, nargs, 3, "OOO"))
    return nullptr;
  PyObject *ts = args[0];
  PyObject *points = args[1];
  PyObject *weights = args[2];
  RationalCurve curve;
  if (!prepare_curve(points, weights, curve))
    return nullptr;
  return points_at_parameters(
      ts, [&curve](float t) { return curve_point(curve, t); });
}

} // namespace arcwright
