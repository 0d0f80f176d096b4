// What the curve module's files share: its error class and the functions that
// its method table binds.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace arcwright {

// The module's error class; set once by the module entry and never released.
extern PyObject *curve_error;

PyObject *factorial(PyObject *module, PyObject *args);
PyObject *combination(PyObject *module, PyObject *args);
PyObject *bernstein_polynomial(PyObject *module, PyObject *args);
PyObject *bezier_curve(PyObject *module, PyObject *args);
PyObject *rational_bezier_curve(PyObject *module, PyObject *args);

} // namespace arcwright
