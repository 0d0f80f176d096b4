"""The fast calling paths: exact floats and ints are read straight from the
argument vector, and every other call goes to the interpreter's own parser
(or, for the colour types, to their creation and initialisation slots), so
that both give the same values and the same errors."""

import ctypes
import math
import warnings

import pytest

import Arcwright
import Tintwell
from Arcwright import bernstein_polynomial, bezier_curve, combination, factorial
from Arcwright import rational_bezier_curve
from Arcwright import bezier_curve_polyline, bezier_curve_polyline_parameters
from Arcwright import rational_bezier_curve_polyline
from Arcwright import rational_bezier_curve_polyline_parameters
from Arcwright import bezier_curve_bounds, rational_bezier_curve_bounds
from Arcwright import bezier_curve_nearest, rational_bezier_curve_nearest
from Arcwright import bezier_curve_length, bezier_curve_length_parameters
from Arcwright import rational_bezier_curve_length
from Arcwright import rational_bezier_curve_length_parameters
from values import Float, Index, Int, Real, Text
from reference import bits, same_point
from Tintwell import Colour, ColourCMYK, ColourHex, ColourRGB


_UNITS = {"i": ctypes.c_int, "f": ctypes.c_float, "d": ctypes.c_double,
          "O": ctypes.c_void_p}


def parser_outcome(format, args):
    """What the interpreter's PyArg_ParseTuple does with these arguments as a
    tuple: the parsed values, or the error it raises as (type, text)."""
    cells = [_UNITS[unit]() for unit in format]
    parse = ctypes.pythonapi.PyArg_ParseTuple
    parse.restype = ctypes.c_int
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            parse(ctypes.py_object(tuple(args)), format.encode(),
                  *[ctypes.byref(cell) for cell in cells])
    except Exception as error:  # noqa: BLE001 - the parser's own error
        return type(error), str(error)
    return tuple(cell.value for cell in cells)


def outcome(call, *args, **kwargs):
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            return "value", call(*args, **kwargs)
    except Exception as error:  # noqa: BLE001 - compared by the caller
        return type(error), str(error)


POINTS = [[0, 0], [10, 5], [20, 0]]
SIX = [[k, (-1) ** k * 3 * k] for k in range(6)]
WEIGHTS = [1.0, 2.5, 1.0]
PARAMETERS = [0.3, -0.0, 1.0, 2.5, -7.25, 1e300, -1e300, 1e-50, 3.4028235e38,
              3.4028236e38, math.inf, -math.inf, math.nan, 0.1]


@pytest.mark.parametrize("t", PARAMETERS)
@pytest.mark.parametrize(
    "call, before, after",
    [
        (bernstein_polynomial, (7, 19), ()),
        (bernstein_polynomial, (0, 0), ()),
        (bezier_curve, (), (POINTS,)),
        (bezier_curve, (), (SIX,)),
        (rational_bezier_curve, (), (POINTS, WEIGHTS)),
    ],
    ids=["basis", "basis 0 0", "closed form", "sum", "rational"],
)
def test_exact_float_matches_the_parser_path(call, before, after, t):
    # A float subclass and an object with __float__ take the parser.
    fast = call(*before, t, *after)
    for other in (Float(t), Real(t)):
        slow = call(*before, other, *after)
        if isinstance(fast, list):
            assert same_point(fast, slow), (t, fast, slow)
        else:
            assert bits(fast) == bits(slow), (t, fast, slow)


@pytest.mark.parametrize(
    "call, args",
    [
        (factorial, (20,)),
        (factorial, (-(2**31),)),
        (factorial, (2**31 - 1,)),
        (factorial, (0,)),
        (combination, (20, 10)),
        (combination, (21, 1)),
        (combination, (2**31 - 1, -(2**31))),
        (combination, (66, 0)),
        (bernstein_polynomial, (3, 7, 0.25)),
        (bernstein_polynomial, (25, 21, 0.5)),
        (bernstein_polynomial, (0, 66, 0.5)),
    ],
)
def test_exact_ints_match_the_parser_path(call, args):
    fast = outcome(call, *args)
    for convert in (Int, Index):
        slow = outcome(call, *[convert(a) if type(a) is int else a
                               for a in args])
        assert fast[0] == slow[0]
        if fast[0] == "value" and isinstance(fast[1], float):
            assert bits(fast[1]) == bits(slow[1])
        else:
            assert fast[1] == slow[1]


@pytest.mark.parametrize(
    "call, format, args",
    [
        (factorial, "i", ()),
        (factorial, "i", (1, 2)),
        (factorial, "i", (2.0,)),
        (factorial, "i", ("3",)),
        (factorial, "i", (None,)),
        (factorial, "i", (2**31,)),
        (factorial, "i", (-(2**31) - 1,)),
        (factorial, "i", (2**63,)),
        (factorial, "i", (Int(2**40),)),
        (factorial, "i", (True,)),
        (factorial, "i", (Index(12),)),
        (bernstein_polynomial, "iif", (Int(3), True, Real(0.3))),
        (bezier_curve, "fO", (Real(0.3), POINTS)),
        (combination, "ii", (5,)),
        (combination, "ii", (5, 2, 1)),
        (combination, "ii", (5, -(2**31) - 1)),
        (combination, "ii", (5, 2.5)),
        (bernstein_polynomial, "iif", (1, 2)),
        (bernstein_polynomial, "iif", (1, 2, "0.5")),
        (bernstein_polynomial, "iif", (1.0, 2, 0.5)),
        (bernstein_polynomial, "iif", (1, 2, 10**400)),
        (bernstein_polynomial, "iif", (1, 2**31, 0.5)),
        (bernstein_polynomial, "iif", (1, 2, 0.5, 4)),
        (bernstein_polynomial, "iif", (1, 2, 3j)),
        (bezier_curve, "fO", ()),
        (bezier_curve, "fO", (0.5,)),
        (bezier_curve, "fO", ("0.5", POINTS)),
        (bezier_curve, "fO", (None, POINTS)),
        (bezier_curve, "fO", (0.5, POINTS, 1)),
        (bezier_curve, "fO", (10**400, POINTS)),
        (rational_bezier_curve, "fOO", (0.5, POINTS)),
        (rational_bezier_curve, "fOO", ("t", POINTS, WEIGHTS)),
        # The parser's error for t comes before any test of control_points.
        (rational_bezier_curve, "fOO", ("t", 1.5, WEIGHTS)),
        (rational_bezier_curve, "fOO", (None, 1.5, 2.5)),
        (bezier_curve, "fO", ("t", 1.5)),
        (rational_bezier_curve, "fOO", (0.5, POINTS, WEIGHTS, 1)),
        (bezier_curve_polyline_parameters, "Od", (POINTS,)),
        (bezier_curve_polyline_parameters, "Od", (POINTS, "1")),
        (bezier_curve_polyline_parameters, "Od", (POINTS, None)),
        (bezier_curve_polyline_parameters, "Od", (POINTS, 10**400)),
        (bezier_curve_polyline_parameters, "Od", (POINTS, Real(0.5))),
        (bezier_curve_polyline_parameters, "Od", (POINTS, Index(2))),
        (bezier_curve_polyline_parameters, "Od", (POINTS, Float(0.5))),
        (bezier_curve_polyline_parameters, "Od", (POINTS, 3)),
        (bezier_curve_polyline_parameters, "Od", (POINTS, 0.5, 1)),
        (bezier_curve_polyline, "Od", (SIX, Real(2.0))),
        (bezier_curve_polyline, "Od", (SIX, 3j)),
        (rational_bezier_curve_polyline_parameters, "OOd", (POINTS, WEIGHTS)),
        (rational_bezier_curve_polyline_parameters, "OOd",
         (POINTS, WEIGHTS, Index(1))),
        (rational_bezier_curve_polyline, "OOd", (POINTS, WEIGHTS, "x")),
        (rational_bezier_curve_polyline, "OOd", (POINTS, WEIGHTS, Float(0.25))),
        (rational_bezier_curve_polyline, "OOd", (POINTS, WEIGHTS, 1.0, 2)),
        (bezier_curve_bounds, "O", ()),
        (bezier_curve_bounds, "O", (POINTS, 1)),
        (rational_bezier_curve_bounds, "OO", (POINTS,)),
        (rational_bezier_curve_bounds, "OO", (POINTS, WEIGHTS, 1)),
        (bezier_curve_nearest, "OOd", (POINTS, [1, 1])),
        (bezier_curve_nearest, "OOd", (POINTS, [1, 1], "1")),
        (bezier_curve_nearest, "OOd", (POINTS, [1, 1], 10**400)),
        (bezier_curve_nearest, "OOd", (POINTS, [1, 1], Real(0.5))),
        (bezier_curve_nearest, "OOd", (POINTS, [1, 1], Index(2))),
        (bezier_curve_nearest, "OOd", (POINTS, [1, 1], Float(0.5))),
        (bezier_curve_nearest, "OOd", (POINTS, [1, 1], 3)),
        # The parser's error for the tolerance comes before any test of the
        # control points or the point.
        (bezier_curve_nearest, "OOd", (1.5, "x", None)),
        (bezier_curve_nearest, "OOd", (POINTS, [1, 1], 0.5, 1)),
        (rational_bezier_curve_nearest, "OOOd", (POINTS, WEIGHTS, [1, 1])),
        (rational_bezier_curve_nearest, "OOOd", (POINTS, WEIGHTS, [1, 1], "x")),
        (rational_bezier_curve_nearest, "OOOd",
         (POINTS, WEIGHTS, [1, 1], Float(0.25))),
        (rational_bezier_curve_nearest, "OOOd", (1.5, 2.5, 5, 3j)),
        (rational_bezier_curve_nearest, "OOOd", (POINTS, WEIGHTS, [1, 1], 1.0, 2)),
        (bezier_curve_length, "Od", (POINTS,)),
        (bezier_curve_length, "Od", (POINTS, "1")),
        (bezier_curve_length, "Od", (POINTS, 10**400)),
        (bezier_curve_length, "Od", (POINTS, Index(2))),
        (bezier_curve_length, "Od", (POINTS, Float(0.5))),
        (bezier_curve_length, "Od", (POINTS, 0.5, 1)),
        (rational_bezier_curve_length, "OOd", (POINTS, WEIGHTS, Real(0.5))),
        (rational_bezier_curve_length, "OOd", (POINTS, WEIGHTS, 3j)),
        (bezier_curve_length_parameters, "OOd", (POINTS, [0.5])),
        (bezier_curve_length_parameters, "OOd", (POINTS, [0.5], None)),
        (bezier_curve_length_parameters, "OOd", (POINTS, [0.5], Index(1))),
        (bezier_curve_length_parameters, "OOd", (POINTS, [0.5], Float(0.25))),
        (bezier_curve_length_parameters, "OOd", (POINTS, [0.5], 1.0, 2)),
        (rational_bezier_curve_length_parameters, "OOOd",
         (POINTS, WEIGHTS, [0.5])),
        (rational_bezier_curve_length_parameters, "OOOd",
         (POINTS, WEIGHTS, [0.5], "x")),
        (rational_bezier_curve_length_parameters, "OOOd",
         (POINTS, WEIGHTS, [0.5], Real(0.25))),
    ],
)
def test_arguments_are_the_parsers(call, format, args):
    parsed = parser_outcome(format, args)
    if isinstance(parsed[0], type):
        assert outcome(call, *args) == parsed
    else:
        # Accepted: the same as the parsed values as exact types.
        exact = [args[k] if unit == "O" else parsed[k]
                 for k, unit in enumerate(format)]
        assert outcome(call, *args) == outcome(call, *exact)


GOOD_ARGUMENTS = {
    "factorial": (3,),
    "combination": (3, 1),
    "bernstein_polynomial": (1, 2, 0.5),
    "bezier_curve": (0.5, POINTS),
    "rational_bezier_curve": (0.5, POINTS, WEIGHTS),
    "bezier_curve_points_into": ([0.5], POINTS,
                                 memoryview(bytearray(8)).cast("f")),
    "rational_bezier_curve_points_into": ([0.5], POINTS, WEIGHTS,
                                          memoryview(bytearray(8)).cast("f")),
    "bezier_curve_polyline_parameters": (POINTS, 0.5),
    "bezier_curve_polyline": (POINTS, 0.5),
    "rational_bezier_curve_polyline_parameters": (POINTS, WEIGHTS, 0.5),
    "rational_bezier_curve_polyline": (POINTS, WEIGHTS, 0.5),
    "bezier_curve_bounds": (POINTS,),
    "rational_bezier_curve_bounds": (POINTS, WEIGHTS),
    "bezier_curve_nearest": (POINTS, [1, 1], 0.5),
    "rational_bezier_curve_nearest": (POINTS, WEIGHTS, [1, 1], 0.5),
    "bezier_curve_length": (POINTS, 0.5),
    "rational_bezier_curve_length": (POINTS, WEIGHTS, 0.5),
    "bezier_curve_length_parameters": (POINTS, [0.5], 0.5),
    "rational_bezier_curve_length_parameters": (POINTS, WEIGHTS, [0.5], 0.5),
}


@pytest.mark.parametrize("name", sorted(GOOD_ARGUMENTS))
def test_keywords_refused_as_for_an_argument_tuple(name):
    call = getattr(Arcwright, name)
    with pytest.raises(TypeError) as caught:
        call(*GOOD_ARGUMENTS[name], keyword=4)
    assert str(caught.value) == "%s() takes no keyword arguments" % name
    # An empty keyword dictionary is no keyword at all.
    assert outcome(call, *GOOD_ARGUMENTS[name], **{})[0] == "value"


def values(colour):
    return type(colour), colour.red, colour.green, colour.blue, colour.colour


@pytest.mark.parametrize(
    "colour_type, args, keywords",
    [
        (ColourRGB, (255, 128, 0), ("red", "green", "blue")),
        (ColourRGB, (), ()),
        (ColourRGB, (7,), ("red",)),
        (ColourRGB, (300, -1, 2**31 - 1), ("red", "green", "blue")),
        (Colour, (10, 11, 12), ("red", "green", "blue")),
        (Colour, (-(2**31), 0), ("red", "green")),
        (ColourCMYK, (50, 0, 100, 0), ("c", "m", "y", "k")),
        (ColourCMYK, (), ()),
        (ColourCMYK, (-20, 250, 3), ("c", "m", "y")),
        (ColourHex, (b"#ff8000",), ("colour",)),
        (ColourHex, (b"x0a0B0c",), ("colour",)),
        (ColourHex, (), ()),
    ],
)
def test_positional_exact_values_match_the_slots(colour_type, args, keywords):
    fast = colour_type(*args)
    by_keyword = colour_type(**dict(zip(keywords, args)))
    subclassed = colour_type(*[Int(a) if type(a) is int else Text(a)
                               for a in args])
    through_slots = colour_type.__new__(colour_type)
    through_slots.__init__(*args)
    assert values(fast) == values(by_keyword) == values(subclassed) \
        == values(through_slots)


@pytest.mark.parametrize(
    "colour_type, args, kwargs",
    [
        (ColourRGB, (1, 2, 3, 4), {}),
        (ColourRGB, (), {"alpha": 1}),
        (ColourRGB, (1,), {"red": 1}),
        (ColourRGB, (1.5,), {}),
        (ColourRGB, (2**31,), {}),
        (ColourRGB, (-(2**31) - 1,), {}),
        (ColourRGB, (2**70,), {}),
        (Colour, ("1",), {}),
        (Colour, (None, 2), {}),
        (ColourCMYK, (1, 2, 3, 4, 5), {}),
        (ColourCMYK, (), {"cyan": 1}),
        (ColourCMYK, (1, 2, 3, 2**40), {}),
        (ColourHex, (b"#000000", b"#000000"), {}),
        (ColourHex, (), {"hex": b"#000000"}),
        (ColourHex, ("#ff8000",), {}),
        (ColourHex, (None,), {}),
        (ColourHex, (bytearray(b"#ff8000"),), {}),
        (ColourHex, (b"#fff",), {}),
        (ColourHex, (b"#ff8000f",), {}),
        (ColourHex, (b"#ff\x00800",), {}),
        (ColourHex, (Text(b"#ff\x00800"),), {}),
    ],
)
def test_constructor_errors_are_the_slots(colour_type, args, kwargs):
    expected = outcome(colour_type.__new__(colour_type).__init__, *args,
                       **kwargs)
    assert expected[0] != "value"
    assert outcome(colour_type, *args, **kwargs) == expected


def test_failed_reinitialisation_still_changes_nothing():
    colour = ColourRGB(1, 2, 3)
    with pytest.raises(OverflowError):
        colour.__init__(2**31)
    assert values(colour) == (ColourRGB, 1, 2, 3, "#010203")
    colour.__init__(4, 5)
    assert values(colour) == (ColourRGB, 4, 5, 0, "#040500")
