import math
import warnings

import pytest
from hypothesis import given
from hypothesis import strategies as st

from Arcwright import GraphicsError, bezier_curve
from conftest import Index
from reference import CurveError, bezier, f32, int_to_f32, same_point
from reference import _bernstein_sum as reference_bernstein_sum
from strategies import GOOD_POINTS, PARAMETERS, POINTS
from values import Int


def check_against_model(t, points):
    """The module and the model agree: the same bits or the same message."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        try:
            expected = bezier(t, points)
        except CurveError as error:
            with pytest.raises(GraphicsError) as caught:
                bezier_curve(t, points)
            assert caught.value.args == ("\n\nGraphicsError: %s" % error,)
            return
        got = bezier_curve(t, points)
    assert same_point(got, expected), (got, expected)


@pytest.mark.parametrize(
    "t, points, expected",
    [
        (0.25, [[0, 0], [10, 5], [20, 0]], [5.0, 1.875]),
        (0.5, [[0, 0], [10, 20]], [5.0, 10.0]),
        (
            0.5,
            [[0, 0], [32, 64], [64, 0], [96, 64], [128, 0], [160, 64]],
            [80.0, 32.0],
        ),
        (2.0, [[0, 0], [10, 0]], [20.0, 0.0]),
        (0.3, [[0, 0, 99], [10, 10, "ignored"]], [3.0, 3.0]),
        (0.0, [[16777217, 0], [0, 0]], [16777216.0, 0.0]),
        (0.7, [[3, -4]], [3.0, -4.0]),
        (math.nan, [[3, -4]], [3.0, -4.0]),
        (0.5, [[True, False], [3, 5]], [2.0, 2.5]),
        (0.5, [[Index(4), 0], [0, Index(-8)]], [2.0, -4.0]),
    ],
)
def test_examples(t, points, expected):
    got = bezier_curve(t, points)
    assert type(got) is list and got == expected
    assert same_point(got, bezier(t, points))


@pytest.mark.parametrize("count", range(1, 21))
def test_end_points(count):
    points = [[3 * k + 1, -(7 * k) - 2] for k in range(count)]
    assert bezier_curve(0.0, points) == points[0]
    assert bezier_curve(1.0, points) == points[-1]


@pytest.mark.parametrize(
    "t, points",
    [
        (
            0.36529049277305603,
            [[-7505174, -7815360], [-1204410, -2258624], [-2951918, 9495317]],
        ),
        (
            0.6276045441627502,
            [[-1063468, -4270069], [5370080, 3150740], [2064002, -898163],
             [-9665760, 819689]],
        ),
        (
            0.3975541889667511,
            [[1201346, 8320892], [4647556, 3963812], [1504621, -8403735],
             [-8897447, -3953570], [7165847, -834483]],
        ),
    ],
)
def test_closed_forms_are_not_the_bernstein_sum(t, points):
    # For these inputs the expanded polynomial and the Bernstein sum differ in
    # their last bits: three to five points take the expanded polynomial.
    closed, summed = bezier(t, points), reference_bernstein_sum(t, points)
    assert not same_point(closed, summed)
    assert same_point(bezier_curve(t, points), closed)


@given(PARAMETERS, st.lists(POINTS, max_size=22))
def test_against_model(t, points):
    check_against_model(t, points)


@given(PARAMETERS, st.lists(GOOD_POINTS, min_size=1, max_size=20))
def test_valid_curves_against_model(t, points):
    check_against_model(t, points)


def test_int64_rounds_once_to_single():
    value = 2**60 + 2**36 + 1
    # Through double the value would round down to 2**60 first.
    assert f32(float(value)) == 2.0**60
    assert int_to_f32(value) == 2.0**60 + 2**37
    assert bezier_curve(0.0, [[value, -value], [0, 0]]) == [
        2.0**60 + 2**37,
        -(2.0**60 + 2**37),
    ]
    assert bezier_curve(0.0, [[value, 0]] * 6)[0] == 2.0**60 + 2**37


M1 = "control_points argument for bezier curve must be a list, not %s"
M2 = (
    "The Bezier Curve Function is no longer accurate after the number of "
    "control points exceeds 20, use the py_bezier_curve() function instead"
)
M3 = "%s control point must be a list in the form [x, y], not %s"
M4 = "x & y elements of the %s control point must be integers, not [%s, %s]"
M5 = "each element of control_points must be a list in the form [x, y], " "not %s at index %d"
M6 = "x & y value of control_points must be integers, not [%s, %s] at index %d"
SIX = [[k, k] for k in range(6)]


@pytest.mark.parametrize(
    "points, message",
    [
        ((), M1 % "()"),
        ({"a": 1}, M1 % "{'a': 1}"),
        ([[0, 0]] * 21, M2),
        ([None] * 25, M2),
        ([], "control_points argument for bezier curve must hold at least one "
         "control point"),
        ([(0, 0), [1, 1]], M3 % ("1st", "(0, 0)")),
        ([[0, 0], [1, 1], [2, 2], [3, 3], "p"], M3 % ("5th", "'p'")),
        ([["a", 0], [1, 1], 7], M3 % ("3rd", "7")),
        ([[0, "b"], [1, 1]], M4 % ("1st", "0", "'b'")),
        ([[0, 0], [1, 1], [2, None], [3]], M4 % ("3rd", "2", "None")),
        ([[5], [1, 1]], M4 % ("1st", "5", "<NULL>")),
        ([[0, 0], []], M4 % ("2nd", "<NULL>", "<NULL>")),
        ([[0, 0], ["1", 2**70]], M4 % ("2nd", "'1'", str(2**70))),
        # Number tests come before any conversion: an int too large for 64
        # bits at the 1st point does not hide a string at the 2nd.
        ([[2**64, 0], ["a", 1]], M4 % ("2nd", "'a'", "1")),
        (SIX[:3] + [(3, 3)] + SIX[4:], M5 % ("(3, 3)", 3)),
        ([["a", 0]] + SIX[1:5] + [7], M6 % ("'a'", "0", 0)),
        (SIX[:5] + [[5]], M6 % ("5", "<NULL>", 5)),
        ([[5]], M6 % ("5", "<NULL>", 0)),
        # A coordinate that is None is shown as None: only a missing one is
        # <NULL> (found by fuzzing, as a fault of the reference model).
        ([[None, 4636936, -127]], M6 % ("None", "4636936", 0)),
        ([[0, 0]] * 19 + [[1, b"x"]], M6 % ("1", "b'x'", 19)),
    ],
)
def test_malformed_input(points, message):
    with pytest.raises(GraphicsError) as caught:
        bezier_curve(0.5, points)
    assert caught.value.args == ("\n\nGraphicsError: " + message,)


@pytest.mark.parametrize(
    "args",
    [(), (0.5,), (0.5, [], 1), ("0.5", [[0, 0]]), (None, [[0, 0]])],
)
def test_parser_errors(args):
    with pytest.raises(TypeError):
        bezier_curve(*args)


@pytest.mark.parametrize("count", [2, 6])
@pytest.mark.parametrize(
    "coordinate, error",
    [
        (2**63, OverflowError),
        (-(2**63) - 1, OverflowError),
        (math.inf, OverflowError),
        (math.nan, ValueError),
        (1 + 2j, TypeError),
        (Index(2**64), OverflowError),
    ],
)
def test_conversion_errors(count, coordinate, error):
    points = [[0, 0]] * (count - 1) + [[1, coordinate]]
    with pytest.raises(error):
        bezier_curve(0.5, points)


def test_first_failing_conversion_decides():
    with pytest.raises(ValueError):
        bezier_curve(0.5, [[0, math.nan], [math.inf, 0]])
    with pytest.raises(OverflowError):
        bezier_curve(0.5, [[0, math.inf], [math.nan, 0]])


def test_float_coordinates_truncate_with_a_warning():
    with pytest.warns(DeprecationWarning) as record:
        assert bezier_curve(0.0, [[0.9, -1.9], [5, 5]]) == [0.0, -1.0]
    assert str(record[0].message) == (
        "an integer is required (got type float).  Implicit conversion to "
        "integers using __int__ is deprecated, and may be removed in a future "
        "version of Python."
    )
    assert record[0].filename == __file__
    assert len(record) == 2


class Number:
    """A number with __int__ only."""

    def __int__(self):
        return 42


def test_int_only_type_names_itself_in_the_warning():
    with pytest.warns(DeprecationWarning, match=r"got type Number\)"):
        assert bezier_curve(0.0, [[Number(), 1]] * 7) == [42.0, 1.0]


class SubclassNumber:
    """A number with __int__ only, which returns an int subclass."""

    def __int__(self):
        return Int(42)


@pytest.mark.parametrize("count", [2, 6])
def test_int_returning_an_int_subclass_warns_twice(count):
    # As CPython 3.8: the subclass is deprecated, and so is __int__ itself.
    with pytest.warns(DeprecationWarning) as record:
        assert bezier_curve(0.0, [[SubclassNumber(), 1]] * count) == \
            [42.0, 1.0]
    assert [str(w.message) for w in record[:2]] == [
        "__int__ returned non-int (type Int).  The ability to return an "
        "instance of a strict subclass of int is deprecated, and may be "
        "removed in a future version of Python.",
        "an integer is required (got type SubclassNumber).  Implicit "
        "conversion to integers using __int__ is deprecated, and may be "
        "removed in a future version of Python."]


@pytest.mark.parametrize("count", [2, 6])
def test_warning_as_error_ends_the_call(count):
    with warnings.catch_warnings():
        warnings.simplefilter("error", DeprecationWarning)
        with pytest.raises(DeprecationWarning):
            bezier_curve(0.5, [[0, 0]] * (count - 1) + [[1.5, 0]])


@pytest.mark.parametrize("count", [3, 6])
def test_failing_conversion_comes_before_its_warning(count):
    # __int__ runs before the warning it earns, so with warnings as errors an
    # infinite float still raises OverflowError (found by fuzzing).
    with warnings.catch_warnings():
        warnings.simplefilter("error", DeprecationWarning)
        with pytest.raises(OverflowError):
            bezier_curve(0.5, [[-math.inf, -math.inf]] * count)
        with pytest.raises(DeprecationWarning):
            bezier_curve(0.5, [[1.5, -math.inf]] * count)


class BadRepr:
    def __repr__(self):
        raise RuntimeError("no repr")


@pytest.mark.parametrize("points", [([BadRepr(), 0],), [(BadRepr(),), [0, 0]],
                                    [[0, 0]] * 5 + [(BadRepr(),)]])
def test_a_failing_repr_anywhere_in_the_shown_object(points):
    # The message cannot be composed: the module's error without a value,
    # the repr's error as its context (found by fuzzing).
    with pytest.raises(GraphicsError) as caught:
        bezier_curve(0.5, points)
    assert caught.value.args == ()
    assert isinstance(caught.value.__context__, RuntimeError)


def test_index_and_int_results_are_checked():
    class BadIndex:
        def __index__(self):
            return 1.5

    class Raising:
        def __index__(self):
            raise KeyError("inside")

    with pytest.raises(TypeError, match="__index__ returned non-int"):
        bezier_curve(0.5, [[BadIndex(), 0], [0, 0]])
    with pytest.raises(KeyError):
        bezier_curve(0.5, [[0, 0]] * 5 + [[Raising(), 0]])


class Emptying:
    """A coordinate whose conversion empties the lists it sits in."""

    def __init__(self, *lists):
        self.lists = lists

    def __index__(self):
        for items in self.lists:
            del items[:]
        return 3


@pytest.mark.parametrize("count", [2, 5])
def test_emptied_during_closed_form(count):
    points = [[k, k] for k in range(count)]
    points[0] = [Emptying(), 100]
    points[0][0].lists = (points, points[0], points[1])
    # Every item was taken before the first conversion: the result is the
    # curve of the lists as they were.
    assert bezier_curve(0.0, points) == [3.0, 100.0]


def test_emptied_during_bernstein_sum():
    points = [[k, k] for k in range(7)]
    points[2] = [Emptying(), 2]
    points[2][0].lists = (points, points[2])
    with pytest.raises(IndexError):
        bezier_curve(0.5, points)


def test_replaced_during_bernstein_sum():
    points = [[k, 2 * k] for k in range(6)]

    class Replacing:
        def __index__(self):
            points[:] = [[100, 100]] * 6
            return 0

    points[0] = [Replacing(), 0]
    expected = bezier(0.5, [[0, 0]] + [[100, 100]] * 5)
    assert same_point(bezier_curve(0.5, points), expected)
