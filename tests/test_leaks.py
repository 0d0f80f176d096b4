"""Repeated calls on every success and error path leave reference counts and
traced memory as they were."""

import math
import sys
import tracemalloc
import warnings

import pytest

import Arcwright
import Tintwell
from Arcwright import bernstein_polynomial, bezier_curve, combination, factorial
from Arcwright import bezier_curve_points, rational_bezier_curve
from Arcwright import rational_bezier_curve_points
from Arcwright import bezier_curve_points_into
from Arcwright import rational_bezier_curve_points_into
from Arcwright import bezier_curve_polyline, bezier_curve_polyline_parameters
from Arcwright import rational_bezier_curve_polyline
from Arcwright import rational_bezier_curve_polyline_parameters
from Arcwright import bezier_curve_bounds, rational_bezier_curve_bounds
from Arcwright import bezier_curve_nearest, rational_bezier_curve_nearest
from Arcwright import bezier_curve_length, bezier_curve_length_parameters
from Arcwright import rational_bezier_curve_length
from Arcwright import rational_bezier_curve_length_parameters
from array import array
from values import Float, Index, Int
from Tintwell import Colour, ColourCMYK, ColourHex, ColourRGB

SIX = [[k, 2 * k] for k in range(6)]
E = Arcwright.GraphicsError


def raising_part_way():
    """A fresh generator each call: two parameters, then an error."""

    class Parameters:
        def __iter__(self):
            yield 0.25
            yield 0.5
            raise KeyError("part-way")

    return Parameters()


# An out whose first items are also the parameters of a call.
OVERLAPPED = array("d", [0.25, 0.75, 0.0, 0.0])
RELEASED = memoryview(array("f", [0.0] * 2))
RELEASED.release()


class BadRepr:
    """A coordinate that fails the number test and cannot be shown."""

    def __repr__(self):
        raise RuntimeError("no repr")


CASES = [
    # name, call, args, kwargs, the error the call raises (None: succeeds)
    ("factorial", factorial, (25,), {}, None),
    ("factorial parser path", factorial, (Int(25),), {}, None),
    ("combination parser path", combination, (20, Index(10)), {}, None),
    ("bernstein parser path", bernstein_polynomial, (3, 7, Float(0.25)), {},
     None),
    ("combination", combination, (20, 10), {}, None),
    ("bernstein", bernstein_polynomial, (3, 7, 0.25), {}, None),
    ("zero divisor combination", combination, (100, 50), {}, ZeroDivisionError),
    ("zero divisor bernstein", bernstein_polynomial, (0, 66, 0.5), {},
     ZeroDivisionError),
    ("parser count", factorial, (1, 2), {}, TypeError),
    ("parser type", combination, (1.5, 2), {}, TypeError),
    ("parser range", bernstein_polynomial, (2**40, 1, 0.5), {}, OverflowError),
    ("parser keyword", bezier_curve, (0.5,), {"control_points": []}, TypeError),
    ("bezier closed form", bezier_curve, (0.3, [[0, 0], [1.5, 2], [Index(3), 4]]),
     {}, None),
    ("bezier one point", bezier_curve, (0.3, [[7, 8]]), {}, None),
    ("bezier parser path", bezier_curve, (Float(0.3), SIX), {}, None),
    ("bezier parser path error", bezier_curve, (Float(0.3), SIX, 1), {},
     TypeError),
    ("bezier sum", bezier_curve, (0.3, SIX + [[True, 1.0]]), {}, None),
    ("M1", bezier_curve, (0.5, (1, 2)), {}, E),
    ("M2", bezier_curve, (0.5, [[0, 0]] * 21), {}, E),
    ("empty", bezier_curve, (0.5, []), {}, E),
    ("M3", bezier_curve, (0.5, [[0, 0], (1, 1)]), {}, E),
    ("M4", bezier_curve, (0.5, [[0, "a"], [1, 1]]), {}, E),
    ("M4 missing", bezier_curve, (0.5, [[0], [1, 1]]), {}, E),
    ("M5", bezier_curve, (0.5, SIX[:5] + [(5, 5)]), {}, E),
    ("M6", bezier_curve, (0.5, SIX[:5] + [["x", 5]]), {}, E),
    ("M6 missing", bezier_curve, (0.5, SIX[:5] + [[]]), {}, E),
    ("M4 failing repr", bezier_curve, (0.5, [[BadRepr(), 0], [1, 1]]), {}, E),
    ("M1 failing repr", bezier_curve, (0.5, BadRepr()), {}, E),
    # The first coordinate's text is made, then the second's repr fails.
    ("M4 second repr fails", bezier_curve, (0.5, [["x", BadRepr()], [1, 1]]),
     {}, E),
    ("M6 second repr fails", bezier_curve,
     (0.5, SIX[:5] + [["x", BadRepr()]]), {}, E),
    ("index returns an int subclass", bezier_curve,
     (0.5, [[Index(Int(3)), 0], [1, 1]]), {}, None),
    ("index returns an int subclass, sum", bezier_curve,
     (0.5, SIX[:5] + [[0, Index(Int(3))]]), {}, None),
    ("overflow closed form", bezier_curve, (0.5, [[0, 2**64], [1, 1]]), {},
     OverflowError),
    ("overflow sum", bezier_curve, (0.5, SIX[:5] + [[2**64, 0]]), {},
     OverflowError),
    ("nan coordinate", bezier_curve, (0.5, [[math.nan, 0], [1, 1]]), {},
     ValueError),
    ("complex coordinate", bezier_curve, (0.5, SIX[:5] + [[1j, 0]]), {},
     TypeError),
    ("rational", rational_bezier_curve,
     (0.5, [[0, 0], [10, 10.5], [20, 0]], [1.0, 2.0, 1.0]), {}, None),
    ("rational empty", rational_bezier_curve, (0.5, [], []), {}, None),
    ("rational 1", rational_bezier_curve, (0.5, (), []), {}, E),
    ("rational 2", rational_bezier_curve, (0.5, [], ()), {}, E),
    ("rational 3", rational_bezier_curve, (0.5, [[0, 0]] * 21, []), {}, E),
    ("rational 4", rational_bezier_curve, (0.5, [[0, 0]], []), {}, E),
    ("rational 5", rational_bezier_curve, (0.5, [(0, 0)], [1.0]), {}, E),
    ("rational 6", rational_bezier_curve, (0.5, [[0, 0]], [1]), {}, E),
    ("rational 7", rational_bezier_curve, (0.5, [[0]], [1.0]), {}, E),
    ("rational 7 failing repr", rational_bezier_curve,
     (0.5, [[BadRepr(), 0]], [1.0]), {}, E),
    ("rational 7 second repr fails", rational_bezier_curve,
     (0.5, [["x", BadRepr()]], [1.0]), {}, E),
    ("rational index returns an int subclass", rational_bezier_curve,
     (0.5, [[Index(Int(3)), 0]], [1.0]), {}, None),
    ("rational overflow", rational_bezier_curve, (0.5, [[0, 2**64]], [1.0]), {},
     OverflowError),
    ("rational parser", rational_bezier_curve, (0.5, []), {}, TypeError),
    ("rational parser path", rational_bezier_curve,
     (Float(0.5), [[0, 0], [1, 2]], [1.0, 2.0]), {}, None),
    ("points list", bezier_curve_points, ([0.0, 0.5, Float(1.0)], SIX), {},
     None),
    ("points closed form", bezier_curve_points,
     (range(4), [[0, 0], [1.5, 2], [Index(3), 4]]), {}, None),
    ("points buffer", bezier_curve_points, (array("d", [0.1, 0.9]), SIX), {},
     None),
    ("points float buffer", bezier_curve_points, (array("f", [0.1]), SIX),
     {}, None),
    ("points bytes", bezier_curve_points, (b"\x00\x01", SIX), {}, None),
    ("points not iterable", bezier_curve_points, (5, SIX), {}, TypeError),
    ("points bad parameter", bezier_curve_points, ([0.5, "x"], SIX), {},
     TypeError),
    ("points raising part-way", bezier_curve_points,
     (raising_part_way(), SIX), {}, KeyError),
    ("points bad curve", bezier_curve_points, ([0.5], SIX[:5] + [["x", 5]]),
     {}, E),
    ("points overflow", bezier_curve_points, ([0.5], [[0, 2**64]]), {},
     OverflowError),
    ("points count", bezier_curve_points, ([0.5],), {}, TypeError),
    ("points keyword", bezier_curve_points, ([0.5],), {"control_points": SIX},
     TypeError),
    ("rational points", rational_bezier_curve_points,
     ([0.0, 0.5], [[0, 0], [10, 10.5], [20, 0]], [1.0, 2.0, 1.0]), {}, None),
    ("rational points buffer", rational_bezier_curve_points,
     (array("d", [0.5]), [[0, 0]], [1.0]), {}, None),
    ("rational points raising part-way", rational_bezier_curve_points,
     (raising_part_way(), [[0, 0]], [1.0]), {}, KeyError),
    ("rational points bad weight", rational_bezier_curve_points,
     ([0.5], [[0, 0]], [1]), {}, E),
    ("rational points count", rational_bezier_curve_points, ([0.5], []), {},
     TypeError),
    ("into list", bezier_curve_points_into,
     ([0.0, 0.5, Float(1.0)], SIX, array("f", [0.0] * 6)), {}, None),
    ("into closed form, doubles", bezier_curve_points_into,
     (range(3), [[0, 0], [1.5, 2], [Index(3), 4]], array("d", [0.0] * 6)), {},
     None),
    ("into buffer", bezier_curve_points_into,
     (array("d", [0.1, 0.9]), SIX, memoryview(bytearray(16)).cast("f")), {},
     None),
    ("into shared memory", bezier_curve_points_into,
     (memoryview(OVERLAPPED)[:2], SIX, OVERLAPPED), {}, None),
    ("into not a buffer", bezier_curve_points_into, ([0.5], SIX, [0.0, 0.0]),
     {}, TypeError),
    ("into read-only", bezier_curve_points_into, ([0.5], SIX, bytes(8)), {},
     TypeError),
    ("into format", bezier_curve_points_into,
     ([0.5], SIX, array("i", [0, 0])), {}, TypeError),
    ("into strided", bezier_curve_points_into,
     ([0.5], SIX, memoryview(array("f", [0.0] * 4))[::2]), {}, ValueError),
    ("into count", bezier_curve_points_into, ([0.5], SIX, array("f", [0.0])),
     {}, ValueError),
    ("into released", bezier_curve_points_into, ([0.5], SIX, RELEASED), {},
     ValueError),
    ("into raising part-way", bezier_curve_points_into,
     (raising_part_way(), SIX, array("f", [0.0] * 4)), {}, KeyError),
    ("into bad curve", bezier_curve_points_into,
     ([0.5], SIX[:5] + [["x", 5]], array("f", [0.0] * 2)), {}, E),
    ("into count of arguments", bezier_curve_points_into, ([0.5], SIX), {},
     TypeError),
    ("into keyword", bezier_curve_points_into, ([0.5], SIX),
     {"out": array("f", [0.0] * 2)}, TypeError),
    ("rational into", rational_bezier_curve_points_into,
     ([0.0, 0.5], [[0, 0], [10, 10.5], [20, 0]], [1.0, 2.0, 1.0],
      array("f", [0.0] * 4)), {}, None),
    ("rational into buffer", rational_bezier_curve_points_into,
     (array("f", [0.5]), [[0, 0]], [1.0], array("d", [0.0] * 2)), {}, None),
    ("rational into bad weight", rational_bezier_curve_points_into,
     ([0.5], [[0, 0]], [1], array("f", [0.0] * 2)), {}, E),
    ("rational into count", rational_bezier_curve_points_into,
     ([0.5, 0.5], [[0, 0]], [1.0], array("f", [0.0] * 2)), {}, ValueError),
    ("polyline parameters", bezier_curve_polyline_parameters,
     ([[0, 0], [500, 900], [1000, 0]], 2.0), {}, None),
    ("polyline", bezier_curve_polyline, (SIX, Float(0.5)), {}, None),
    ("polyline one point", bezier_curve_polyline, ([[3, 4]], 1.0), {}, None),
    ("polyline tolerance", bezier_curve_polyline, (SIX, -1.0), {}, ValueError),
    ("polyline floor", bezier_curve_polyline, ([[0, 2**40]], 1.0), {},
     ValueError),
    ("polyline bad curve", bezier_curve_polyline, ((), 1.0), {}, E),
    ("polyline parser", bezier_curve_polyline_parameters, (SIX, "x"), {},
     TypeError),
    ("rational polyline parameters", rational_bezier_curve_polyline_parameters,
     ([[0, 0], [10, 10.5], [20, 0]], [1.0, 2.0, 1.0], 0.25), {}, None),
    ("rational polyline", rational_bezier_curve_polyline,
     ([[1000, 0], [1000, 1000], [0, 1000]], [1.0, 0.75, 1.0], 1.0), {}, None),
    ("rational polyline weight", rational_bezier_curve_polyline,
     ([[0, 0]], [0.0], 1.0), {}, ValueError),
    ("rational polyline empty", rational_bezier_curve_polyline,
     ([], [], 1.0), {}, ValueError),
    ("rational polyline estimate", rational_bezier_curve_polyline,
     ([[0, 0], [500, 500], [1000, 0]], [1e30, 1.0, 1e30], 0.5), {}, ValueError),
    ("bounds", bezier_curve_bounds, (SIX,), {}, None),
    ("bounds closed form", bezier_curve_bounds,
     ([[0, 0], [300, 900], [700, -900], [1000, 0]],), {}, None),
    ("bounds float coordinate", bezier_curve_bounds, ([[1.5, 2], [3, 4]],), {},
     None),
    ("bounds bad curve", bezier_curve_bounds, ((),), {}, E),
    ("bounds count", bezier_curve_bounds, (SIX, 1), {}, TypeError),
    ("rational bounds", rational_bezier_curve_bounds,
     ([[0, 0], [10, 10], [20, 0]], [1.0, 2.0, 1.0]), {}, None),
    ("rational bounds one point", rational_bezier_curve_bounds,
     ([[3, 4]], [2.5]), {}, None),
    ("rational bounds weight", rational_bezier_curve_bounds,
     ([[0, 0]], [0.0]), {}, ValueError),
    ("nearest", bezier_curve_nearest, (SIX, [1.5, Float(2.5)], 0.25), {}, None),
    ("nearest tuple point", bezier_curve_nearest,
     ([[0, 0], [300, 900], [700, -900], [1000, 0]], (500, Index(100)), 1.0),
     {}, None),
    ("nearest point type", bezier_curve_nearest, (SIX, 5, 1.0), {}, TypeError),
    ("nearest point item", bezier_curve_nearest, (SIX, [1, "x"], 1.0), {},
     TypeError),
    ("nearest point finite", bezier_curve_nearest, (SIX, [1, math.inf], 1.0),
     {}, ValueError),
    ("nearest tolerance", bezier_curve_nearest, (SIX, [1, 1], -1.0), {},
     ValueError),
    ("nearest parser", bezier_curve_nearest, (SIX, [1, 1], "x"), {},
     TypeError),
    ("rational nearest", rational_bezier_curve_nearest,
     ([[1000, 0], [1000, 1000], [0, 1000]], [1.0, 0.75, 1.0], [0, 0], 1.0), {},
     None),
    ("rational nearest unresolvable", rational_bezier_curve_nearest,
     ([[0, 0], [1000, 1000], [2000, 0]], [1e12, 1e6, 1.0], [1800, 100], 0.01),
     {}, ValueError),
    ("rational nearest empty", rational_bezier_curve_nearest,
     ([], [], [0, 0], 1.0), {}, ValueError),
    ("length", bezier_curve_length, ([[0, 0], [500, 900], [1000, 0]], 0.5),
     {}, None),
    ("length floats", bezier_curve_length, (SIX + [[Index(3), 4.5]], Float(2.0)),
     {}, None),
    ("length tolerance", bezier_curve_length, (SIX, 0.0), {}, ValueError),
    ("length floor", bezier_curve_length, ([[0, 2**40]], 1.0), {}, ValueError),
    ("length bad curve", bezier_curve_length, ((), 1.0), {}, E),
    ("length parameters", bezier_curve_length_parameters,
     ([[0, 0], [500, 900], [1000, 0]], [0.0, 10, 500.5, Float(900.0)], 0.5),
     {}, None),
    ("length parameters buffer", bezier_curve_length_parameters,
     (SIX, memoryview(array("d", [1.0, 0.0, 3.0, 0.0]))[::2], 0.5), {}, None),
    ("length parameters unordered", bezier_curve_length_parameters,
     (SIX, (v for v in [9.0, 0.0, 3.0, 9.0]), 0.5), {}, None),
    ("length parameters raising part-way", bezier_curve_length_parameters,
     (SIX, raising_part_way(), 0.5), {}, KeyError),
    ("length parameters not a number", bezier_curve_length_parameters,
     (SIX, [1.0, "x"], 0.5), {}, TypeError),
    ("length parameters negative", bezier_curve_length_parameters,
     (SIX, [1.0, -1.0], 0.5), {}, ValueError),
    ("length parameters beyond", bezier_curve_length_parameters,
     (SIX, [1.0, 1e9], 0.5), {}, ValueError),
    ("rational length", rational_bezier_curve_length,
     ([[1000, 0], [1000, 1000], [0, 1000]], [1.0, 0.75, 1.0], 1.0), {}, None),
    ("rational length estimate", rational_bezier_curve_length,
     ([[0, 0], [500, 500], [1000, 0]], [1e30, 1.0, 1e30], 0.5), {},
     ValueError),
    ("rational length parameters", rational_bezier_curve_length_parameters,
     ([[1000, 0], [1000, 1000], [0, 1000]], [1.0, 0.75, 1.0],
      array("f", [0.0, 700.0, 1500.0]), 1.0), {}, None),
    ("rational length parameters resolution",
     rational_bezier_curve_length_parameters,
     ([[-1000, 0], [0, 1000], [1000, 0]], [1.0, 40.0, 1.0], [2757.3],
      2.0**-20 * 1000), {}, ValueError),
    ("rational length parameters weight",
     rational_bezier_curve_length_parameters, ([[0, 0]], [0.0], [0.0], 1.0),
     {}, ValueError),
    ("Colour", Colour, (1, 2, 3), {}, None),
    ("ColourRGB", ColourRGB, (), {"blue": 300}, None),
    ("ColourCMYK", ColourCMYK, (10, 20, 30, 40), {}, None),
    ("ColourHex", ColourHex, (b"#ff8000",), {}, None),
    ("ColourHex default", ColourHex, (), {}, None),
    ("ColourRGB slot path", ColourRGB, (Int(1), 2), {}, None),
    ("ColourCMYK slot path", ColourCMYK, (1, 2), {"k": 3}, None),
    ("ColourHex slot path", ColourHex, (), {"colour": b"#ff8000"}, None),
    ("ColourRGB parser", ColourRGB, (1.5,), {}, TypeError),
    ("ColourCMYK parser", ColourCMYK, (), {"cyan": 1}, TypeError),
    ("ColourHex type", ColourHex, ("#ff8000",), {}, TypeError),
    ("ColourHex length", ColourHex, (b"#ff80",), {}, ValueError),
    ("ColourHex zero byte", ColourHex, (b"#ff\x00800",), {}, ValueError),
]


def flatten(value, found):
    found.append(value)
    if isinstance(value, Index):
        flatten(value.value, found)
    elif isinstance(value, (list, tuple)):
        for item in value:
            flatten(item, found)
    elif isinstance(value, dict):
        for item in value.values():
            flatten(item, found)
    return found


def repeat(call, args, kwargs, error, times):
    for _ in range(times):
        try:
            call(*args, **kwargs)
        except Exception as caught:  # noqa: BLE001 - checked just below
            assert error is not None and isinstance(caught, error), caught
        else:
            assert error is None


@pytest.fixture(params=["ignore", "error"])
def deprecation_filter(request):
    # Both the warning's path and the warning-as-error path.
    with warnings.catch_warnings():
        warnings.simplefilter(request.param, DeprecationWarning)
        yield request.param


@pytest.mark.parametrize(
    "call, args, kwargs, error", [c[1:] for c in CASES], ids=[c[0] for c in CASES]
)
def test_reference_counts_are_unchanged(
    call, args, kwargs, error, deprecation_filter
):
    curves = (bezier_curve, rational_bezier_curve, bezier_curve_points,
              rational_bezier_curve_points, bezier_curve_points_into,
              rational_bezier_curve_points_into)
    polylines = (bezier_curve_polyline, bezier_curve_polyline_parameters,
                 rational_bezier_curve_polyline,
                 rational_bezier_curve_polyline_parameters,
                 bezier_curve_bounds, rational_bezier_curve_bounds,
                 bezier_curve_nearest, rational_bezier_curve_nearest,
                 bezier_curve_length, bezier_curve_length_parameters,
                 rational_bezier_curve_length,
                 rational_bezier_curve_length_parameters)
    # The control points: after the parameter, or first.
    points = args[1:2] if call in curves else args[:1] if call in polylines \
        else ()
    # A float coordinate converts through __int__, an __index__ that returns
    # an int subclass is deprecated: under the error filter, each call ends
    # in the warning, with no result.
    warning_coordinates = any(
        isinstance(item, float) or (isinstance(item, Index)
                                    and type(item.value) is not int)
        for item in flatten(points, [])
    )
    if deprecation_filter == "error" and warning_coordinates and error is None:
        error = DeprecationWarning
    # Small ints, None and strings are shared by the whole interpreter, so
    # their counts move with everything else it does.
    watched = [
        item
        for item in flatten(args, []) + flatten(kwargs, [])
        if not (item is None or isinstance(item, str)
                or (type(item) in (int, bool) and -5 <= item <= 256))
    ]
    watched += [Arcwright.GraphicsError, Tintwell.GraphicsError, call]
    repeat(call, args, kwargs, error, 20)
    counts = [sys.getrefcount(item) for item in watched]
    total = getattr(sys, "gettotalrefcount", lambda: 0)()
    repeat(call, args, kwargs, error, 2000)
    total_after = getattr(sys, "gettotalrefcount", lambda: 0)()
    assert [sys.getrefcount(item) for item in watched] == counts
    # A debug interpreter counts every reference: one leaked a call is 2000.
    assert total_after - total < 200


@pytest.mark.parametrize(
    "call, args, kwargs, error", [c[1:] for c in CASES], ids=[c[0] for c in CASES]
)
def test_traced_memory_does_not_grow(call, args, kwargs, error):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        repeat(call, args, kwargs, error, 50)
        tracemalloc.start()
        try:
            repeat(call, args, kwargs, error, 200)
            before = tracemalloc.get_traced_memory()[0]
            repeat(call, args, kwargs, error, 3000)
            growth = tracemalloc.get_traced_memory()[0] - before
        finally:
            tracemalloc.stop()
    # The smallest object a leak could keep is 16 bytes: 48 kB over 3000.
    assert growth < 4096, growth
