// Bezier curve evaluation in single precision.
#include "combinatorics.h"
#include "coordinates.h"
#include "curves.h"

namespace arcwright {

namespace {

constexpr Py_ssize_t max_control_points = 20;
constexpr Py_ssize_t max_closed_form_points = 5;

const char *const ordinals[max_closed_form_points] = {"1st", "2nd", "3rd",
                                                      "4th", "5th"};

// The expanded Bernstein weights for two to five control points. Every
// operation is single precision, grouped exactly as written: the grouping is
// part of what the result is.
void closed_form_weights(Py_ssize_t count, float t, float *weight) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  const float t4 = t3 * t;
  switch (count) {
  case 2:
    weight[0] = 1.0f - t;
    weight[1] = t;
    break;
  case 3: {
    const float two_t = t * 2.0f;
    weight[0] = (t2 - two_t) + 1.0f;
    weight[1] = two_t - 2.0f * t2;
    weight[2] = t2;
    break;
  }
  case 4: {
    const float three_t = t * 3.0f;
    weight[0] = ((3.0f * t2 - t3) - three_t) + 1.0f;
    weight[1] = (3.0f * t3 - 6.0f * t2) + three_t;
    weight[2] = 3.0f * t2 - 3.0f * t3;
    weight[3] = t3;
    break;
  }
  default: {
    const float four_t = t * 4.0f;
    weight[0] = (((t4 - 4.0f * t3) + 6.0f * t2) - four_t) + 1.0f;
    weight[1] = ((12.0f * t3 - 4.0f * t4) - 12.0f * t2) + four_t;
    weight[2] = (6.0f * t4 - 12.0f * t3) + 6.0f * t2;
    weight[3] = 4.0f * t3 - 4.0f * t4;
    weight[4] = t4;
    break;
  }
  }
}

PyObject *raise_closed_form_point_error(Py_ssize_t index, PyObject *point) {
  const OwnedRef held = OwnedRef::borrowed(point);
  return raise_curve_error(OwnedRef(PyUnicode_FromFormat(
      "\n\nGraphicsError: %s control point must be a list in the form "
      "[x, y], not %R",
      ordinals[index], held.get())));
}

PyObject *raise_closed_form_coordinate_error(Py_ssize_t index,
                                             const OwnedRef &x,
                                             const OwnedRef &y) {
  const CoordinateTexts shown = coordinate_texts(x, y);
  if (!shown.x)
    return raise_curve_error(OwnedRef());
  return raise_curve_error(OwnedRef(PyUnicode_FromFormat(
      "\n\nGraphicsError: x & y elements of the %s control point must be "
      "integers, not [%U, %U]",
      ordinals[index], shown.x.get(), shown.y.get())));
}

PyObject *raise_sum_coordinate_error(Py_ssize_t index, const OwnedRef &x,
                                     const OwnedRef &y) {
  const CoordinateTexts shown = coordinate_texts(x, y);
  if (!shown.x)
    return raise_curve_error(OwnedRef());
  return raise_curve_error(OwnedRef(PyUnicode_FromFormat(
      "\n\nGraphicsError: x & y value of control_points must be integers, "
      "not [%U, %U] at index %zd",
      shown.x.get(), shown.y.get(), index)));
}

// Two to five control points. Every control point is tested before any
// coordinate is converted, and every item stays referenced until converted,
// whatever a coordinate's __index__ or __int__ does to the lists meanwhile.
PyObject *closed_form_curve(PyObject *points, Py_ssize_t count, float t) {
  PyObject *point[max_closed_form_points];
  OwnedRef x[max_closed_form_points];
  OwnedRef y[max_closed_form_points];
  for (Py_ssize_t index = 0; index < count; ++index) {
    point[index] = list_element(points, index);
    if (!point[index])
      return nullptr;
  }
  for (Py_ssize_t index = 0; index < count; ++index)
    if (!PyList_Check(point[index]))
      return raise_closed_form_point_error(index, point[index]);
  for (Py_ssize_t index = 0; index < count; ++index) {
    x[index] = coordinate_item(point[index], 0);
    y[index] = coordinate_item(point[index], 1);
  }
  for (Py_ssize_t index = 0; index < count; ++index)
    if (!is_coordinate(x[index]) || !is_coordinate(y[index]))
      return raise_closed_form_coordinate_error(index, x[index], y[index]);

  float x_value[max_closed_form_points];
  float y_value[max_closed_form_points];
  for (Py_ssize_t index = 0; index < count; ++index)
    if (!coordinate_value(x[index].get(), x_value[index]) ||
        !coordinate_value(y[index].get(), y_value[index]))
      return nullptr;

  float weight[max_closed_form_points];
  closed_form_weights(count, t, weight);
  float x_sum = weight[0] * x_value[0] + weight[1] * x_value[1];
  float y_sum = weight[0] * y_value[0] + weight[1] * y_value[1];
  for (Py_ssize_t index = 2; index < count; ++index) {
    x_sum = x_sum + weight[index] * x_value[index];
    y_sum = y_sum + weight[index] * y_value[index];
  }
  return make_point(x_sum, y_sum);
}

// One or six to twenty control points: the Bernstein sum, point by point, so
// the lowest-indexed bad control point is the one reported.
PyObject *bernstein_sum_curve(PyObject *points, Py_ssize_t count, float t) {
  const auto degree = static_cast<std::int32_t>(count - 1);
  float x_sum = 0.0f;
  float y_sum = 0.0f;
  for (Py_ssize_t index = 0; index < count; ++index) {
    PyObject *point = list_element(points, index);
    if (!point)
      return nullptr;
    if (!PyList_Check(point))
      return raise_point_not_a_list(index, point);
    const OwnedRef x = coordinate_item(point, 0);
    const OwnedRef y = coordinate_item(point, 1);
    if (!is_coordinate(x) || !is_coordinate(y))
      return raise_sum_coordinate_error(index, x, y);
    // The degree is at most 19, where no factorial divisor wraps to zero.
    const float weight =
        *bernstein_basis(static_cast<std::int32_t>(index), degree, t);
    float value;
    if (!coordinate_value(x.get(), value))
      return nullptr;
    x_sum = x_sum + value * weight;
    if (!coordinate_value(y.get(), value))
      return nullptr;
    y_sum = y_sum + value * weight;
  }
  return make_point(x_sum, y_sum);
}

} // namespace

PyObject *bezier_curve(PyObject *, PyObject *args) {
  float t;
  PyObject *points;
  if (!PyArg_ParseTuple(args, "fO", &t, &points))
    return nullptr;
  if (!PyList_Check(points))
    return raise_curve_error(OwnedRef(PyUnicode_FromFormat(
        "\n\nGraphicsError: control_points argument for bezier curve must be "
        "a list, not %R",
        points)));
  const Py_ssize_t count = PyList_GET_SIZE(points);
  if (count > max_control_points)
    return raise_curve_error(
        "\n\nGraphicsError: The Bezier Curve Function is no longer accurate "
        "after the number of control points exceeds 20, use the "
        "py_bezier_curve() function instead");
  if (count == 0)
    return raise_curve_error(
        "\n\nGraphicsError: control_points argument for bezier curve must "
        "hold at least one control point");
  if (count <= max_closed_form_points && count >= 2)
    return closed_form_curve(points, count, t);
  return bernstein_sum_curve(points, count, t);
}

} // namespace arcwright
