// The arguments and refusals that the functions which draw or measure a
// curve within a tolerance share, so that each refuses alike and in the same
// words.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "prepared_curves.h"

namespace arcwright {

// ValueError with `format`, whose %R shows the tolerance (and `value`). The
// messages are composed first: one that cannot be made leaves its
// MemoryError (see errors.h). Null, for returning.
PyObject *refuse_tolerance(const char *format, double tolerance);
PyObject *refuse_tolerance(const char *format, double tolerance, double value);

// A positive finite tolerance; false with ValueError pending.
bool check_tolerance(double tolerance);

// At least one control point, and the weights that keep the curve inside its
// control polygon's hull with room for its sums: false with ValueError
// pending.
bool check_weights(const RationalCurve &curve);

// The control points and the tolerance of `name(control_points, tolerance)`:
// keywords refused, the argument count and the tolerance as the parser's "d"
// takes them, then the control points as one call of bezier_curve takes
// them, then the tolerance's own check. False with the error pending.
bool curve_and_tolerance(const char *name, PyObject *const *args,
                         Py_ssize_t nargs, PyObject *kwnames,
                         BezierCurve &curve, double &tolerance);

// The same for `name(control_points, weights, tolerance)`, with the
// weights' checks last.
bool curve_and_tolerance(const char *name, PyObject *const *args,
                         Py_ssize_t nargs, PyObject *kwnames,
                         RationalCurve &curve, double &tolerance);

} // namespace arcwright
