// Curves whose control points (and weights) have been tested and converted
// exactly as one call of bezier_curve or rational_bezier_curve does: what the
// single calls, the sampling functions and the polyline functions share.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "coordinates.h"

namespace arcwright {

constexpr Py_ssize_t max_control_points = 20;

// What a call of bezier_curve does before it looks at the parameter.
struct BezierCurve {
  Py_ssize_t count = 0;
  float x[max_control_points];
  float y[max_control_points];
  // C(count - 1, i), for the Bernstein sum.
  double binomial[max_control_points];
};

// What a call of rational_bezier_curve does before it looks at the
// parameter.
struct RationalCurve {
  Py_ssize_t count = 0;
  float x[max_control_points];
  float y[max_control_points];
  double weight[max_control_points];
  // C(count - 1, i).
  double binomial[max_control_points];
};

// Tests and converts control_points as a call of bezier_curve does, with
// its messages in its order; false with the error pending.
bool prepare_curve(PyObject *points, BezierCurve &curve);

// Tests and reads both lists as a call of rational_bezier_curve does, with
// its messages in its order; false with the error pending.
bool prepare_curve(PyObject *points, PyObject *weights, RationalCurve &curve);

// The point that bezier_curve gives at t.
Point curve_point(const BezierCurve &curve, float t);

// The point that rational_bezier_curve gives at t.
Point curve_point(const RationalCurve &curve, float t);

} // namespace arcwright
