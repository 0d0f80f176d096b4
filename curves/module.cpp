// The curve module's entry, its method table and its error class.
#include "compat.h"
#include "curves.h"

namespace arcwright {

// Builds the extension module that exposes the curve functions to Python and owns the exception
// object they can share. Importing runs PyInit_Arcwright, which creates the module from
// curve_module; that definition points at curve_methods, so the functions are attached in the same
// step. The exception is created next, stored in curve_error and published as a module attribute.
// The pointer is null until then and returns to null if publishing fails, so code that raises
// through it depends on a completed import. After a successful import, calls go from the table
// straight to the curve functions.
PyObject *curve_error = nullptr;

namespace {

// The flags tell the interpreter how to call each pointer: with the module, an argument array, a
// positional count and a tuple of keyword names. They must match the function's real signature,
// because the table holds a generic function pointer and the compiler can't check the call. For
// example, bezier_curve_nearest(c, p, 0.01) arrives with nargs 3 and kwnames null; passing
// tolerance=0.01 instead gives nargs 2 and a one-name kwnames. The all-null entry ends the table,
// so a new function goes before it. The table must outlive the module, since the function objects
// keep pointers into it.
PyMethodDef curve_methods[] = {
    {"factorial", quorvane::method_table_entry(factorial),
     METH_FASTCALL | METH_KEYWORDS, "factorial(x): calculates factorial of x"},
    {"combination", quorvane::method_table_entry(combination),
     METH_FASTCALL | METH_KEYWORDS, "combination(n, k): calculates nCk"},
    {"bernstein_polynomial", quorvane::method_table_entry(bernstein_polynomial),
     METH_FASTCALL | METH_KEYWORDS,
     "bernstein_polynomial(i, n, t): calculates the ith bernstein_polynomial "
     "at t for n-degrees"},
    {"bezier_curve", quorvane::method_table_entry(bezier_curve),
     METH_FASTCALL | METH_KEYWORDS,
     "bezier_curve(t, control_points): calculates the bezier curve at point t "
     "for control_points"},
    {"rational_bezier_curve",
     quorvane::method_table_entry(rational_bezier_curve),
     METH_FASTCALL | METH_KEYWORDS,
     "rational_bezier_curve(t, control_points, weights): calculates the "
     "rational bezier curve at point t for control_points & weights"},
    {"bezier_curve_points", quorvane::method_table_entry(bezier_curve_points),
     METH_FASTCALL | METH_KEYWORDS,
     "bezier_curve_points(ts, control_points): calculates the bezier curve "
     "at every point t of ts for control_points"},
    {"rational_bezier_curve_points",
     quorvane::method_table_entry(rational_bezier_curve_points),
     METH_FASTCALL | METH_KEYWORDS,
     "rational_bezier_curve_points(ts, control_points, weights): calculates "
     "the rational bezier curve at every point t of ts for control_points & "
     "weights"},
    {"bezier_curve_points_into",
     quorvane::method_table_entry(bezier_curve_points_into),
     METH_FASTCALL | METH_KEYWORDS,
     "bezier_curve_points_into(ts, control_points, out): calculates the "
     "bezier curve at every point t of ts for control_points into out, a "
     "writable buffer of C floats or doubles, as x, y in turn, and returns "
     "out"},
    {"rational_bezier_curve_points_into",
     quorvane::method_table_entry(rational_bezier_curve_points_into),
     METH_FASTCALL | METH_KEYWORDS,
     "rational_bezier_curve_points_into(ts, control_points, weights, out): "
     "calculates the rational bezier curve at every point t of ts for "
     "control_points & weights into out, a writable buffer of C floats or "
     "doubles, as x, y in turn, and returns out"},
    {"bezier_curve_polyline_parameters",
     quorvane::method_table_entry(bezier_curve_polyline_parameters),
     METH_FASTCALL | METH_KEYWORDS,
     "bezier_curve_polyline_parameters(control_points, tolerance): calculates "
     "the parameters of a polyline within tolerance of the bezier curve for "
     "control_points, with close to the fewest segments"},
    {"bezier_curve_polyline",
     quorvane::method_table_entry(bezier_curve_polyline),
     METH_FASTCALL | METH_KEYWORDS,
     "bezier_curve_polyline(control_points, tolerance): calculates the "
     "vertices of a polyline within tolerance of the bezier curve for "
     "control_points, the bezier curve at every point t of "
     "bezier_curve_polyline_parameters"},
    {"rational_bezier_curve_polyline_parameters",
     quorvane::method_table_entry(rational_bezier_curve_polyline_parameters),
     METH_FASTCALL | METH_KEYWORDS,
     "rational_bezier_curve_polyline_parameters(control_points, weights, "
     "tolerance): calculates the parameters of a polyline within tolerance of "
     "the rational bezier curve for control_points & weights, with close to "
     "the fewest segments"},
    {"rational_bezier_curve_polyline",
     quorvane::method_table_entry(rational_bezier_curve_polyline),
     METH_FASTCALL | METH_KEYWORDS,
     "rational_bezier_curve_polyline(control_points, weights, tolerance): "
     "calculates the vertices of a polyline within tolerance of the rational "
     "bezier curve for control_points & weights, the rational bezier curve at "
     "every point t of rational_bezier_curve_polyline_parameters"},
    {"bezier_curve_bounds", quorvane::method_table_entry(bezier_curve_bounds),
     METH_FASTCALL | METH_KEYWORDS,
     "bezier_curve_bounds(control_points): calculates [x_min, y_min, x_max, "
     "y_max], a box that holds the bezier curve for control_points and every "
     "point bezier_curve gives, each side within 2**-15 of the largest "
     "coordinate magnitude from the curve's extreme on that side"},
    {"rational_bezier_curve_bounds",
     quorvane::method_table_entry(rational_bezier_curve_bounds),
     METH_FASTCALL | METH_KEYWORDS,
     "rational_bezier_curve_bounds(control_points, weights): calculates "
     "[x_min, y_min, x_max, y_max], a box that holds the rational bezier "
     "curve for control_points & weights and every point "
     "rational_bezier_curve gives, each side within 2**-15 of the largest "
     "coordinate magnitude from the curve's extreme on that side"},
    {"bezier_curve_nearest", quorvane::method_table_entry(bezier_curve_nearest),
     METH_FASTCALL | METH_KEYWORDS,
     "bezier_curve_nearest(control_points, point, tolerance): calculates "
     "[t, distance], a parameter t whose point of the bezier curve for "
     "control_points is within tolerance of the nearest to point, and its "
     "distance from point"},
    {"rational_bezier_curve_nearest",
     quorvane::method_table_entry(rational_bezier_curve_nearest),
     METH_FASTCALL | METH_KEYWORDS,
     "rational_bezier_curve_nearest(control_points, weights, point, "
     "tolerance): calculates [t, distance], a parameter t whose point of the "
     "rational bezier curve for control_points & weights is within tolerance "
     "of the nearest to point, and its distance from point"},
    {"bezier_curve_length", quorvane::method_table_entry(bezier_curve_length),
     METH_FASTCALL | METH_KEYWORDS,
     "bezier_curve_length(control_points, tolerance): calculates the length "
     "of the bezier curve for control_points, within tolerance"},
    {"rational_bezier_curve_length",
     quorvane::method_table_entry(rational_bezier_curve_length),
     METH_FASTCALL | METH_KEYWORDS,
     "rational_bezier_curve_length(control_points, weights, tolerance): "
     "calculates the length of the rational bezier curve for control_points "
     "& weights, within tolerance"},
    {"bezier_curve_length_parameters",
     quorvane::method_table_entry(bezier_curve_length_parameters),
     METH_FASTCALL | METH_KEYWORDS,
     "bezier_curve_length_parameters(control_points, lengths, tolerance): "
     "calculates for every length l of lengths a parameter t at which the "
     "length of the bezier curve for control_points from 0 to t is within "
     "tolerance of l"},
    {"rational_bezier_curve_length_parameters",
     quorvane::method_table_entry(rational_bezier_curve_length_parameters),
     METH_FASTCALL | METH_KEYWORDS,
     "rational_bezier_curve_length_parameters(control_points, weights, "
     "lengths, tolerance): calculates for every length l of lengths a "
     "parameter t at which the length of the rational bezier curve for "
     "control_points & weights from 0 to t is within tolerance of l"},
    {nullptr, nullptr, 0, nullptr},
};

// The size of -1 says that the module keeps its state in globals, here curve_error, and so can't
// be given separate state per sub-interpreter. The null slots field selects single-phase
// initialization, which PyModule_Create2 requires. The other null fields mean that no traverse,
// clear or free hook runs, so destroying the module leaves the reference held by curve_error
// alone.
PyModuleDef curve_module = {
    PyModuleDef_HEAD_INIT,
    "ArcwrightModule",
    "Functions to Calculate Bezier Curves.",
    -1,
    curve_methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

} // namespace arcwright

// The import system looks this function up by the part of its name after PyInit_, so that suffix
// has to match the extension's import name; the name string in curve_module plays no part in the
// lookup. It returns a new reference to the module, or null with a Python error pending.
PyMODINIT_FUNC PyInit_Arcwright(void) {
  using arcwright::curve_error;
  PyObject *module = PyModule_Create2(&arcwright::curve_module, 1013);
  // Nothing else has been created yet, so there is nothing to release, and the error set by the
  // failed call goes to the importer.
  if (!module)
    return nullptr;
  // The text splits at its last dot: __module__ becomes "quorvane.GraphicsError" and __name__
  // becomes "BezierCurve". Tracebacks therefore show a different name from the attribute used to
  // catch it, GraphicsError. The two null arguments give it Exception as its base and no extra
  // class attributes.
  curve_error = PyErr_NewException("quorvane.GraphicsError.BezierCurve",
                                   nullptr, nullptr);
  // One reference for curve_error, one for the module attribute.
  Py_XINCREF(curve_error);
  // A reference is taken over only on success, which leaves curve_error its own, so the pointer
  // stays valid even if Python code deletes or rebinds the attribute. If the exception could not
  // be created, the null value makes this call fail too, so both failures reach the cleanup below.
  if (PyModule_AddObject(module, "GraphicsError", curve_error) == 0)
    return module;
  if (curve_error) {
    // On failure both references are still held here: this drops the count from two to one, and
    // the next line drops the last. The order matters, because Py_CLEAR also nulls the pointer and
    // Py_DECREF must not be given null.
    Py_DECREF(curve_error);
    Py_CLEAR(curve_error);
  }
  Py_DECREF(module);
  return nullptr;
}
