// Rational (weighted) Bezier curve evaluation in single precision.
#include "combinatorics.h"
#include "coordinates.h"
#include "curves.h"

namespace arcwright {

namespace {

constexpr Py_ssize_t max_control_points = 20;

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

// Validation and accumulation share one pass: index i is checked only after
// every lower index has been added in.
PyObject *rational_bezier_curve(PyObject *, PyObject *args) {
  float t;
  PyObject *points;
  PyObject *weights;
  if (!PyArg_ParseTuple(args, "fOO", &t, &points, &weights))
    return nullptr;
  if (!PyList_Check(points))
    return raise_curve_error(OwnedRef(PyUnicode_FromFormat(
        "\n\nGraphicsError: control_points argument for rational bezier "
        "curve must be a list, not %R",
        points)));
  if (!PyList_Check(weights))
    return raise_curve_error(OwnedRef(PyUnicode_FromFormat(
        "\n\nGraphicsError: weights argument for rational bezier curve must "
        "be a list, not %R",
        weights)));
  const Py_ssize_t count = PyList_GET_SIZE(points);
  if (count > max_control_points)
    return raise_curve_error(
        "\n\nGraphicsError: The Rational Bezier Curve Function is no longer "
        "accurate after the number of control points exceeds 20, use the "
        "py_rational_bezier_curve() function instead");
  if (PyList_GET_SIZE(weights) != count)
    return raise_curve_error("\n\nGraphicsError: the length of weights must "
                             "match the length of control_points");

  const auto degree = static_cast<std::int32_t>(count - 1);
  float x_sum = 0.0f;
  float y_sum = 0.0f;
  float weight_sum = 0.0f;
  for (Py_ssize_t index = 0; index < count; ++index) {
    PyObject *point = list_element(points, index);
    if (!point)
      return nullptr;
    PyObject *weight = list_element(weights, index);
    if (!weight)
      return nullptr;
    if (!PyList_Check(point))
      return raise_point_not_a_list(index, point);
    const OwnedRef x = coordinate_item(point, 0);
    const OwnedRef y = coordinate_item(point, 1);
    if (!PyFloat_Check(weight))
      return raise_weight_error(index, weight);
    // Read before any conversion can run Python code that frees the weight.
    const double weight_value = PyFloat_AS_DOUBLE(weight);
    if (!is_coordinate(x) || !is_coordinate(y))
      return raise_coordinate_error(index, x, y);

    // The degree is at most 19, where no factorial divisor wraps to zero.
    const float basis =
        *bernstein_basis(static_cast<std::int32_t>(index), degree, t);
    const auto weighted_basis =
        static_cast<float>(static_cast<double>(basis) * weight_value);
    float value;
    // A failed conversion ends the call at once: the next coordinate's
    // conversion could run Python code, which must not see an error pending.
    if (!coordinate_value(x.get(), value))
      return nullptr;
    x_sum = x_sum + value * weighted_basis;
    weight_sum = weight_sum + weighted_basis;
    if (!coordinate_value(y.get(), value))
      return nullptr;
    y_sum = y_sum + value * weighted_basis;
  }
  return make_point(x_sum / weight_sum, y_sum / weight_sum);
}

} // namespace arcwright
