// Bezier curve evaluation in single precision.
#include "arguments.h"
#include "basis.h"
#include "coordinates.h"
#include "curves.h"
#include "parameters.h"
#include "prepared.h"

namespace arcwright {

namespace {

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

// What reading the coordinates as ints gave.
enum class IntReading { converted, conversion_failed, not_all_ints };

// The common case of the closed forms: every coordinate an int. Then every
// number test passes, and no conversion can run Python code that changes the
// lists, so the items are converted as they are read, in the same order.
IntReading read_int_closed_form(PyObject *const *point, BezierCurve &curve) {
  PyObject *x[max_closed_form_points];
  PyObject *y[max_closed_form_points];
  for (Py_ssize_t index = 0; index < curve.count; ++index)
    if (!int_coordinates(point[index], x[index], y[index]))
      return IntReading::not_all_ints;
  for (Py_ssize_t index = 0; index < curve.count; ++index)
    if (!coordinate_value(x[index], curve.x[index]) ||
        !coordinate_value(y[index], curve.y[index]))
      return IntReading::conversion_failed;
  return IntReading::converted;
}

// Any coordinates: every item stays referenced until converted, whatever a
// coordinate's __index__ or __int__ does to the lists meanwhile.
bool read_any_closed_form(PyObject *const *point, BezierCurve &curve) {
  const Py_ssize_t count = curve.count;
  OwnedRef x[max_closed_form_points];
  OwnedRef y[max_closed_form_points];
  for (Py_ssize_t index = 0; index < count; ++index) {
    x[index] = coordinate_item(point[index], 0);
    y[index] = coordinate_item(point[index], 1);
  }
  for (Py_ssize_t index = 0; index < count; ++index)
    if (!is_coordinate(x[index]) || !is_coordinate(y[index])) {
      raise_closed_form_coordinate_error(index, x[index], y[index]);
      return false;
    }
  for (Py_ssize_t index = 0; index < count; ++index)
    if (!coordinate_value(x[index].get(), curve.x[index]) ||
        !coordinate_value(y[index].get(), curve.y[index]))
      return false;
  return true;
}

// Two to five control points. Every control point is tested before any
// coordinate is converted.
bool prepare_closed_form(PyObject *points, BezierCurve &curve) {
  PyObject *point[max_closed_form_points];
  for (Py_ssize_t index = 0; index < curve.count; ++index) {
    point[index] = list_element(points, index);
    if (!point[index])
      return false;
  }
  for (Py_ssize_t index = 0; index < curve.count; ++index)
    if (!PyList_Check(point[index])) {
      raise_closed_form_point_error(index, point[index]);
      return false;
    }
  switch (read_int_closed_form(point, curve)) {
  case IntReading::converted:
    return true;
  case IntReading::conversion_failed:
    return false;
  case IntReading::not_all_ints:
    break;
  }
  return read_any_closed_form(point, curve);
}

// The coordinates of control point `index` of a Bernstein sum.
bool read_point(PyObject *point, Py_ssize_t index, BezierCurve &curve) {
  PyObject *int_x;
  PyObject *int_y;
  // Two ints: converting them runs no Python code, so they are borrowed.
  if (int_coordinates(point, int_x, int_y))
    return coordinate_value(int_x, curve.x[index]) &&
           coordinate_value(int_y, curve.y[index]);
  const OwnedRef x = coordinate_item(point, 0);
  const OwnedRef y = coordinate_item(point, 1);
  if (!is_coordinate(x) || !is_coordinate(y)) {
    raise_sum_coordinate_error(index, x, y);
    return false;
  }
  return coordinate_value(x.get(), curve.x[index]) &&
         coordinate_value(y.get(), curve.y[index]);
}

// One or six to twenty control points, point by point, so the
// lowest-indexed bad control point is the one reported.
bool prepare_bernstein_sum(PyObject *points, BezierCurve &curve) {
  for (Py_ssize_t index = 0; index < curve.count; ++index) {
    PyObject *point = list_element(points, index);
    if (!point)
      return false;
    if (!PyList_Check(point)) {
      raise_point_not_a_list(index, point);
      return false;
    }
    if (!read_point(point, index, curve))
      return false;
  }
  return true;
}

bool is_closed_form(Py_ssize_t count) {
  return count >= 2 && count <= max_closed_form_points;
}

} // namespace

bool prepare_curve(PyObject *points, BezierCurve &curve) {
  if (!PyList_Check(points)) {
    raise_curve_error(OwnedRef(PyUnicode_FromFormat(
        "\n\nGraphicsError: control_points argument for bezier curve must be "
        "a list, not %R",
        points)));
    return false;
  }
  curve.count = PyList_GET_SIZE(points);
  if (curve.count > max_control_points) {
    raise_curve_error(
        "\n\nGraphicsError: The Bezier Curve Function is no longer accurate "
        "after the number of control points exceeds 20, use the "
        "py_bezier_curve() function instead");
    return false;
  }
  if (curve.count == 0) {
    raise_curve_error(
        "\n\nGraphicsError: control_points argument for bezier curve must "
        "hold at least one control point");
    return false;
  }
  if (is_closed_form(curve.count))
    return prepare_closed_form(points, curve);
  binomial_row(static_cast<int>(curve.count - 1), curve.binomial);
  return prepare_bernstein_sum(points, curve);
}

namespace {

Point closed_form_point(const BezierCurve &curve, float t) {
  float weight[max_closed_form_points];
  closed_form_weights(curve.count, t, weight);
  Point point{weight[0] * curve.x[0] + weight[1] * curve.x[1],
              weight[0] * curve.y[0] + weight[1] * curve.y[1]};
  for (Py_ssize_t index = 2; index < curve.count; ++index) {
    point.x = point.x + weight[index] * curve.x[index];
    point.y = point.y + weight[index] * curve.y[index];
  }
  return point;
}

Point bernstein_sum_point(const BezierCurve &curve, float t) {
  float weight[max_control_points];
  basis_row(static_cast<int>(curve.count - 1), t, curve.binomial, weight);
  Point point{0.0f, 0.0f};
  for (Py_ssize_t index = 0; index < curve.count; ++index) {
    point.x = point.x + curve.x[index] * weight[index];
    point.y = point.y + curve.y[index] * weight[index];
  }
  return point;
}

} // namespace

Point curve_point(const BezierCurve &curve, float t) {
  return is_closed_form(curve.count) ? closed_form_point(curve, t)
                                     : bernstein_sum_point(curve, t);
}

PyObject *bezier_curve(PyObject *, PyObject *const *args, Py_ssize_t nargs,
                       PyObject *kwnames) {
  if (quorvane::refuse_keywords("bezier_curve", kwnames))
    return nullptr;
  float t;
  PyObject *points;
  // Holds the argument tuple of the parser's path: `points` is borrowed.
  OwnedRef parsed;
  if (nargs == 2 && quorvane::exact_float_argument(args[0], t)) {
    points = args[1];
  } else {
    parsed = quorvane::argument_tuple(args, nargs);
    if (!parsed || !PyArg_ParseTuple(parsed.get(), "fO", &t, &points))
      return nullptr;
  }
  BezierCurve curve;
  if (!prepare_curve(points, curve))
    return nullptr;
  return make_point(curve_point(curve, t));
}

// The control points are tested and converted once, exactly as one call of
// bezier_curve does, before any parameter is looked at; each point is then
// the one bezier_curve gives at that parameter.
PyObject *bezier_curve_points(PyObject *, PyObject *const *args,
                              Py_ssize_t nargs, PyObject *kwnames) {
  if (quorvane::refuse_keywords("bezier_curve_points", kwnames))
    return nullptr;
  if (!quorvane::object_count(args, nargs, 2, "OO"))
    return nullptr;
  PyObject *ts = args[0];
  PyObject *points = args[1];
  BezierCurve curve;
  if (!prepare_curve(points, curve))
    return nullptr;
  return points_at_parameters(
      ts, [&curve](float t) { return curve_point(curve, t); });
}

} // namespace arcwright
