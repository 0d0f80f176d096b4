import math
import warnings

import pytest
from hypothesis import given
from hypothesis import strategies as st

from Arcwright import GraphicsError, rational_bezier_curve
from conftest import Index
from reference import CurveError, rational_bezier, same_point
from strategies import GOOD_POINTS, PARAMETERS, POINTS, WEIGHTS


class Weight(float):
    pass


@pytest.mark.parametrize(
    "t, points, weights, expected",
    [
        (0.5, [[0, 0], [10, 10], [20, 0]], [1.0, 2.0, 1.0],
         [10.0, 6.666666507720947]),
        (0.25, [[0, 0], [100, 0], [100, 100], [0, 100]], [1.0] * 4,
         [56.25, 15.625]),
        (0.25, [[0, 0], [100, 0], [100, 100], [0, 100]], [1.0, 3.0, 3.0, 1.0],
         [79.4117660522461, 20.58823585510254]),
        (0.0, [[3, 4]], [1.0], [3.0, 4.0]),
        (0.9, [[3, 4]], [1.0], [3.0, 4.0]),
        (0.5, [[16777217, 5]], [1.0], [16777216.0, 5.0]),
        (0.5, [[1, 2, 3]], [Weight(2.0)], [1.0, 2.0]),
        (0.5, [[Index(6), True]], [1.0], [6.0, 1.0]),
        (0.5, [], [], [math.nan, math.nan]),
        (0.5, [[0, 0], [10, 0]], [1.0, -1.0], [-math.inf, math.nan]),
    ],
)
def test_examples(t, points, weights, expected):
    got = rational_bezier_curve(t, points, weights)
    assert type(got) is list
    assert same_point(got, expected)
    assert same_point(got, rational_bezier(t, points, weights))


def test_float_coordinates_truncate_with_a_warning():
    with pytest.warns(DeprecationWarning, match=r"got type float\)"):
        assert rational_bezier_curve(0.5, [[1.9, 2.0]], [1.0]) == [1.0, 2.0]


def test_twenty_points():
    points = [[k, 20 - k] for k in range(20)]
    expected = rational_bezier(0.3, points, [1.5] * 20)
    assert same_point(rational_bezier_curve(0.3, points, [1.5] * 20), expected)


def check_against_model(t, points, weights):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        try:
            expected = rational_bezier(t, points, weights)
        except CurveError as error:
            with pytest.raises(GraphicsError) as caught:
                rational_bezier_curve(t, points, weights)
            assert caught.value.args == ("\n\nGraphicsError: %s" % error,)
            return
        got = rational_bezier_curve(t, points, weights)
    assert same_point(got, expected), (got, expected)


@given(PARAMETERS, st.lists(st.tuples(GOOD_POINTS, WEIGHTS), max_size=21))
def test_valid_curves_against_model(t, pairs):
    check_against_model(t, [p for p, _ in pairs], [w for _, w in pairs])


@given(
    PARAMETERS,
    st.lists(POINTS, max_size=22),
    st.lists(st.one_of(WEIGHTS, st.integers(), st.none()), max_size=22),
)
def test_any_lists_against_model(t, points, weights):
    check_against_model(t, points, weights[: len(points)])


M5 = "each element of control_points must be a list in the form [x, y], not %s at index %d"
M6 = "each element of weights must be an integer, not %s at index %d"
M7 = "x & y elements of control_points at index %d must be an integer, not [%s, %s]"


@pytest.mark.parametrize(
    "points, weights, message",
    [
        ((), None, "control_points argument for rational bezier curve must be"
         " a list, not ()"),
        ([], (), "weights argument for rational bezier curve must be a list, "
         "not ()"),
        ([[0, 0]] * 21, [], "The Rational Bezier Curve Function is no longer "
         "accurate after the number of control points exceeds 20, use the "
         "py_rational_bezier_curve() function instead"),
        ([[0, 0]] * 2, [1.0], "the length of weights must match the length of"
         " control_points"),
        ([[0, 0], [1, 1], (2, 2)], [1.0, 1.0, 1.0], M5 % ("(2, 2)", 2)),
        ([[0, 0], 5], [1.0, 1], M5 % ("5", 1)),
        ([[0, 0], ["x", 0]], [1.0, 1], M6 % ("1", 1)),
        ([[1, 1]], [True], M6 % ("True", 0)),
        ([[5]], [1], M6 % ("1", 0)),
        ([[5]], [1.0], M7 % (0, "5", "<NULL>")),
        ([[0, 0], [0, "y"]], [1.0, 2.0], M7 % (1, "0", "'y'")),
        ([[0, 0], []], [1.0, 2.0], M7 % (1, "<NULL>", "<NULL>")),
    ],
)
def test_malformed_input(points, weights, message):
    with pytest.raises(GraphicsError) as caught:
        rational_bezier_curve(0.5, points, weights)
    assert caught.value.args == ("\n\nGraphicsError: " + message,)


@pytest.mark.parametrize(
    "args", [(0.5, [], ), (0.5, [], [], 1), ("t", [], [])]
)
def test_parser_errors(args):
    with pytest.raises(TypeError):
        rational_bezier_curve(*args)


@pytest.mark.parametrize(
    "coordinate, error",
    [(2**63, OverflowError), (math.inf, OverflowError), (math.nan, ValueError),
     (3j, TypeError)],
)
def test_conversion_errors(coordinate, error):
    with pytest.raises(error):
        rational_bezier_curve(0.5, [[0, 0], [coordinate, 0]], [1.0, 1.0])


def test_failed_x_conversion_stops_before_y():
    converted = []

    class Tracking:
        def __index__(self):
            converted.append(self)
            return 1

    with pytest.raises(OverflowError):
        rational_bezier_curve(0.5, [[2**64, Tracking()]], [1.0])
    assert converted == []


def test_lists_emptied_during_conversion():
    points = [[k, k] for k in range(4)]
    weights = [1.0] * 4

    class Emptying:
        def __index__(self):
            del points[:]
            del weights[:]
            return 1

    points[1] = [Emptying(), 7]
    with pytest.raises(IndexError):
        rational_bezier_curve(0.5, points, weights)


def test_point_and_weight_replaced_during_conversion():
    points = [[0, 0], [10, 10]]
    weights = [1.0, 1.0]

    class Replacing:
        def __index__(self):
            points[0] = None
            weights[0] = None
            return 4

    points[0] = [Replacing(), 8]
    # The point and weight taken stay alive and are used as they were read.
    got = rational_bezier_curve(0.5, points, weights)
    assert same_point(got, rational_bezier(0.5, [[4, 8], [10, 10]], [1.0, 1.0]))
