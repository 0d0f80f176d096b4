import importlib
import sys

import pytest

import Arcwright
import Tintwell

DOCS = {
    "factorial": "factorial(x): calculates factorial of x",
    "combination": "combination(n, k): calculates nCk",
    "bernstein_polynomial": "bernstein_polynomial(i, n, t): calculates the ith"
    " bernstein_polynomial at t for n-degrees",
    "bezier_curve": "bezier_curve(t, control_points): calculates the bezier "
    "curve at point t for control_points",
    "rational_bezier_curve": "rational_bezier_curve(t, control_points, "
    "weights): calculates the rational bezier curve at point t for "
    "control_points & weights",
    "bezier_curve_points": "bezier_curve_points(ts, control_points): "
    "calculates the bezier curve at every point t of ts for control_points",
    "rational_bezier_curve_points": "rational_bezier_curve_points(ts, "
    "control_points, weights): calculates the rational bezier curve at every "
    "point t of ts for control_points & weights",
    "bezier_curve_points_into": "bezier_curve_points_into(ts, "
    "control_points, out): calculates the bezier curve at every point t of "
    "ts for control_points into out, a writable buffer of C floats or "
    "doubles, as x, y in turn, and returns out",
    "rational_bezier_curve_points_into": "rational_bezier_curve_points_into("
    "ts, control_points, weights, out): calculates the rational bezier curve "
    "at every point t of ts for control_points & weights into out, a "
    "writable buffer of C floats or doubles, as x, y in turn, and returns "
    "out",
    "bezier_curve_polyline_parameters": "bezier_curve_polyline_parameters("
    "control_points, tolerance): calculates the parameters of a polyline "
    "within tolerance of the bezier curve for control_points, with close to "
    "the fewest segments",
    "bezier_curve_polyline": "bezier_curve_polyline(control_points, "
    "tolerance): calculates the vertices of a polyline within tolerance of "
    "the bezier curve for control_points, the bezier curve at every point t "
    "of bezier_curve_polyline_parameters",
    "rational_bezier_curve_polyline_parameters":
    "rational_bezier_curve_polyline_parameters(control_points, weights, "
    "tolerance): calculates the parameters of a polyline within tolerance of "
    "the rational bezier curve for control_points & weights, with close to "
    "the fewest segments",
    "rational_bezier_curve_polyline": "rational_bezier_curve_polyline("
    "control_points, weights, tolerance): calculates the vertices of a "
    "polyline within tolerance of the rational bezier curve for "
    "control_points & weights, the rational bezier curve at every point t of "
    "rational_bezier_curve_polyline_parameters",
    "bezier_curve_bounds": "bezier_curve_bounds(control_points): calculates "
    "[x_min, y_min, x_max, y_max], a box that holds the bezier curve for "
    "control_points and every point bezier_curve gives, each side within "
    "2**-15 of the largest coordinate magnitude from the curve's extreme on "
    "that side",
    "rational_bezier_curve_bounds": "rational_bezier_curve_bounds("
    "control_points, weights): calculates [x_min, y_min, x_max, y_max], a box "
    "that holds the rational bezier curve for control_points & weights and "
    "every point rational_bezier_curve gives, each side within 2**-15 of the "
    "largest coordinate magnitude from the curve's extreme on that side",
    "bezier_curve_nearest": "bezier_curve_nearest(control_points, point, "
    "tolerance): calculates [t, distance], a parameter t whose point of the "
    "bezier curve for control_points is within tolerance of the nearest to "
    "point, and its distance from point",
    "rational_bezier_curve_nearest": "rational_bezier_curve_nearest("
    "control_points, weights, point, tolerance): calculates [t, distance], a "
    "parameter t whose point of the rational bezier curve for control_points "
    "& weights is within tolerance of the nearest to point, and its distance "
    "from point",
    "bezier_curve_length": "bezier_curve_length(control_points, tolerance): "
    "calculates the length of the bezier curve for control_points, within "
    "tolerance",
    "rational_bezier_curve_length": "rational_bezier_curve_length("
    "control_points, weights, tolerance): calculates the length of the "
    "rational bezier curve for control_points & weights, within tolerance",
    "bezier_curve_length_parameters": "bezier_curve_length_parameters("
    "control_points, lengths, tolerance): calculates for every length l of "
    "lengths a parameter t at which the length of the bezier curve for "
    "control_points from 0 to t is within tolerance of l",
    "rational_bezier_curve_length_parameters":
    "rational_bezier_curve_length_parameters(control_points, weights, "
    "lengths, tolerance): calculates for every length l of lengths a "
    "parameter t at which the length of the rational bezier curve for "
    "control_points & weights from 0 to t is within tolerance of l",
}


def test_module_front():
    assert Arcwright.__name__ == "ArcwrightModule"
    assert Arcwright.__doc__ == "Functions to Calculate Bezier Curves."
    assert sys.modules["Arcwright"] is Arcwright
    public = {name for name in dir(Arcwright) if not name.startswith("__")}
    assert public == set(DOCS) | {"GraphicsError"}


@pytest.mark.parametrize("name, doc", sorted(DOCS.items()))
def test_function_docs(name, doc):
    assert getattr(Arcwright, name).__doc__ == doc


def test_error_class():
    error = Arcwright.GraphicsError
    assert error.__name__ == "BezierCurve"
    assert error.__module__ == "quorvane.GraphicsError"
    assert error.__bases__ == (Exception,)
    assert not issubclass(error, (TypeError, ValueError))
    assert error is not Tintwell.GraphicsError
    assert not issubclass(error, Tintwell.GraphicsError)
    assert not issubclass(Tintwell.GraphicsError, error)


def test_raised_class_is_the_published_one():
    with pytest.raises(Exception) as caught:
        Arcwright.bezier_curve(0.5, ())
    assert type(caught.value) is Arcwright.GraphicsError
    with pytest.raises(Exception) as caught:
        Arcwright.rational_bezier_curve(0.5, (), [])
    assert type(caught.value) is Arcwright.GraphicsError


@pytest.mark.parametrize(
    "name, args, kwargs",
    [
        ("factorial", (), {"x": 3}),
        ("combination", (5,), {"k": 2}),
        ("bernstein_polynomial", (1, 2), {"t": 0.5}),
        ("bezier_curve", (0.5,), {"control_points": [[0, 0], [1, 1]]}),
        ("rational_bezier_curve", (0.5, [[0, 0]]), {"weights": [1.0]}),
        ("bezier_curve_points", ([0.5],), {"control_points": [[0, 0]]}),
        ("rational_bezier_curve_points", ([0.5], [[0, 0]]),
         {"weights": [1.0]}),
        ("bezier_curve_points_into", ([0.5], [[0, 0]]),
         {"out": bytearray(8)}),
        ("rational_bezier_curve_points_into", ([0.5], [[0, 0]], [1.0]),
         {"out": bytearray(8)}),
        ("bezier_curve_polyline_parameters", ([[0, 0]],), {"tolerance": 1.0}),
        ("bezier_curve_polyline", ([[0, 0]],), {"tolerance": 1.0}),
        ("rational_bezier_curve_polyline_parameters", ([[0, 0]], [1.0]),
         {"tolerance": 1.0}),
        ("rational_bezier_curve_polyline", ([[0, 0]], [1.0]),
         {"tolerance": 1.0}),
        ("bezier_curve_bounds", (), {"control_points": [[0, 0]]}),
        ("rational_bezier_curve_bounds", ([[0, 0]],), {"weights": [1.0]}),
        ("bezier_curve_nearest", ([[0, 0]], [0, 0]), {"tolerance": 1.0}),
        ("rational_bezier_curve_nearest", ([[0, 0]], [1.0], [0, 0]),
         {"tolerance": 1.0}),
    ],
)
def test_keywords_refused(name, args, kwargs):
    with pytest.raises(TypeError, match="keyword"):
        getattr(Arcwright, name)(*args, **kwargs)


def test_reimport_serves_the_same_class():
    first = sys.modules.pop("Arcwright")
    try:
        again = importlib.import_module("Arcwright")
        assert again.GraphicsError is first.GraphicsError
        assert again.bezier_curve(0.5, [[0, 0], [10, 20]]) == [5.0, 10.0]
    finally:
        sys.modules["Arcwright"] = first

