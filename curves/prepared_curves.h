// The curves as a call prepares them before it looks at any parameter (the
// control points, and weights, tested and converted once) and the point at
// one parameter. The single calls, the list sampling and the buffer sampling
// all evaluate through these, so that every way of sampling gives the same
// bits.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "basis.h"
#include "coordinates.h"

namespace arcwright {

constexpr Py_ssize_t max_control_points = max_degree + 1;
constexpr Py_ssize_t max_closed_form_points = 5;

// A curve whose control points have been tested and converted.
struct BezierCurve {
  Py_ssize_t count = 0;
  float x[max_control_points];
  float y[max_control_points];
  // C(count - 1, i), for the Bernstein sum.
  double binomial[max_control_points];
};

// Tests and converts control_points as a call of bezier_curve does, with
// its messages in its order; false with the error pending.
bool prepare_curve(PyObject *points, BezierCurve &curve);

// The point bezier_curve gives at t.
Point curve_point(const BezierCurve &curve, float t);

inline bool is_closed_form(Py_ssize_t count) {
  return count >= 2 && count <= max_closed_form_points;
}

// The expanded Bernstein weights for two to five control points. Every
// operation is single precision, grouped exactly as written: the grouping is
// part of what the result is.
inline void closed_form_weights(Py_ssize_t count, float t, float *weight) {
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

// The weighted sums of a closed form, in the order that defines them. The
// count is passed apart from the curve so that a caller that knows it at
// compile time gets straight-line code.
inline Point closed_form_sum(const BezierCurve &curve, const float *weight,
                             Py_ssize_t count) {
  Point point{weight[0] * curve.x[0] + weight[1] * curve.x[1],
              weight[0] * curve.y[0] + weight[1] * curve.y[1]};
  for (Py_ssize_t index = 2; index < count; ++index) {
    point.x = point.x + weight[index] * curve.x[index];
    point.y = point.y + weight[index] * curve.y[index];
  }
  return point;
}

// A rational curve whose control points and weights have been tested and
// read.
struct RationalCurve {
  Py_ssize_t count = 0;
  float x[max_control_points];
  float y[max_control_points];
  double weight[max_control_points];
  // C(count - 1, i).
  double binomial[max_control_points];
};

// Tests and reads both lists as a call of rational_bezier_curve does, with
// its messages in its order; false with the error pending.
bool prepare_curve(PyObject *points, PyObject *weights, RationalCurve &curve);

// The point rational_bezier_curve gives at t.
Point curve_point(const RationalCurve &curve, float t);

} // namespace arcwright
