// What the curve module's files share: its error class and the functions that
// its method table binds.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace arcwright {

// The module's error class; set once by the module entry and never released.
extern PyObject *curve_error;

// Each takes the fast calling convention's argument vector and keyword names;
// keywords are refused.
PyObject *factorial(PyObject *module, PyObject *const *args, Py_ssize_t nargs,
                    PyObject *kwnames);
PyObject *combination(PyObject *module, PyObject *const *args, Py_ssize_t nargs,
                      PyObject *kwnames);
PyObject *bernstein_polynomial(PyObject *module, PyObject *const *args,
                               Py_ssize_t nargs, PyObject *kwnames);
PyObject *bezier_curve(PyObject *module, PyObject *const *args,
                       Py_ssize_t nargs, PyObject *kwnames);
PyObject *rational_bezier_curve(PyObject *module, PyObject *const *args,
                                Py_ssize_t nargs, PyObject *kwnames);
PyObject *bezier_curve_points(PyObject *module, PyObject *const *args,
                              Py_ssize_t nargs, PyObject *kwnames);
PyObject *rational_bezier_curve_points(PyObject *module, PyObject *const *args,
                                       Py_ssize_t nargs, PyObject *kwnames);
PyObject *bezier_curve_points_into(PyObject *module, PyObject *const *args,
                                   Py_ssize_t nargs, PyObject *kwnames);
PyObject *rational_bezier_curve_points_into(PyObject *module,
                                            PyObject *const *args,
                                            Py_ssize_t nargs,
                                            PyObject *kwnames);
PyObject *bezier_curve_polyline_parameters(PyObject *module,
                                           PyObject *const *args,
                                           Py_ssize_t nargs, PyObject *kwnames);
PyObject *bezier_curve_polyline(PyObject *module, PyObject *const *args,
                                Py_ssize_t nargs, PyObject *kwnames);
PyObject *rational_bezier_curve_polyline_parameters(PyObject *module,
                                                    PyObject *const *args,
                                                    Py_ssize_t nargs,
                                                    PyObject *kwnames);
PyObject *rational_bezier_curve_polyline(PyObject *module,
                                         PyObject *const *args,
                                         Py_ssize_t nargs, PyObject *kwnames);
PyObject *bezier_curve_bounds(PyObject *module, PyObject *const *args,
                              Py_ssize_t nargs, PyObject *kwnames);
PyObject *rational_bezier_curve_bounds(PyObject *module, PyObject *const *args,
                                       Py_ssize_t nargs, PyObject *kwnames);
PyObject *bezier_curve_nearest(PyObject *module, PyObject *const *args,
                               Py_ssize_t nargs, PyObject *kwnames);
PyObject *rational_bezier_curve_nearest(PyObject *module, PyObject *const *args,
                                        Py_ssize_t nargs, PyObject *kwnames);
// Sums length estimates over pieces of the parameter range, halving a piece until its error bound
// fits its share of the tolerance. Each estimate is the mean of chord and control polygon, taken
// from the curve's derivative, or Boole's rule where that bound is tighter and fits. For control
// points (0, 0) and (3, 4) the derivative has the single control point (3, 4), so chord and
// polygon are both 5 and the first piece is accepted, giving 5.0. A single control point gives
// 0.0, but only once the tolerance has passed the test against the largest coordinate.
PyObject *bezier_curve_length(PyObject *module, PyObject *const *args,
                              Py_ssize_t nargs, PyObject *kwnames);
// Runs the same walk on homogeneous control points, dividing each piece's points by their weights
// before measuring chord and polygon; there is no quadrature to fall back on, so tight tolerances
// rest on halving alone. Half of the error budget is shared out by parameter length and half by
// estimated length: with tolerance 1.0 the budget is 0.484375, and a piece covering a quarter of
// the range may err by 0.2421875 * 0.25 = 0.060546875 plus its length share. That second share
// divides by an upper bound of the whole curve's length, so the whole curve is measured once
// before the walk starts.
PyObject *rational_bezier_curve_length(PyObject *module, PyObject *const *args,
                                       Py_ssize_t nargs, PyObject *kwnames);
PyObject *bezier_curve_length_parameters(PyObject *module,
                                         PyObject *const *args,
                                         Py_ssize_t nargs, PyObject *kwnames);
PyObject *rational_bezier_curve_length_parameters(PyObject *module,
                                                  PyObject *const *args,
                                                  Py_ssize_t nargs,
                                                  PyObject *kwnames);

} // namespace arcwright
