"""bezier_curve_bounds and rational_bezier_curve_bounds: a box that holds the
exact curve and every point the single call gives, each side within 2**-15 M
of the exact extreme, checked against exact enclosures of the extremes (the
sign changes of the derivatives, bracketed in exact arithmetic), against the
single call's rounding derived again from its arithmetic, and against the
call's own points."""

import math
import random
import struct
from fractions import Fraction

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from Arcwright import bezier_curve_bounds, bezier_curve_points
from Arcwright import rational_bezier_curve_bounds, rational_bezier_curve_points
import reference
from outcomes import model_refusal, outcome
from reference import call_rounding
from reference import converted_points, exact_box, shifted_extreme

HALF = math.sqrt(0.5)
TIGHT = Fraction(1, 2**15)

CURVES = [
    # (name, control points, weights or None)
    ("line", [[-1000, 3], [1000, 7]], None),
    ("quadratic arc", [[0, 0], [500, 1000], [1000, 0]], None),
    ("quadratic, extreme at an end", [[0, 0], [900, 500], [1000, 1000]], None),
    ("S cubic", [[0, 0], [300, 900], [700, -900], [1000, 0]], None),
    ("cusp", [[0, 0], [1000, 1000], [0, 1000], [1000, 0]], None),
    ("loop", [[0, 0], [1500, 1000], [-500, 1000], [1000, 0]], None),
    ("turning back", [[0, 0], [1000, 0], [-400, 0], [300, 0]], None),
    ("collinear, uneven", [[-800, -800], [-700, -700], [900, 900]], None),
    ("flat maximum", [[0, -1000], [250, 1000], [500, -1000], [750, 1000],
                      [1000, -1000]], None),
    ("zero speed at the start", [[0, 0], [0, 0], [1000, 1000], [1000, 0]], None),
    ("large cancelling coordinates", [[-(2**62), 2**62], [2**62, -(2**62)],
                                      [-(2**62), 2**62], [2**62, 2**61],
                                      [0, -(2**62)]], None),
    ("seven points", [[-900, 0], [-600, 800], [-300, -800], [0, 800],
                      [300, -800], [600, 800], [900, 0]], None),
    ("twenty points", [[37 * k + 11, (-1) ** k * (53 * k + 7)]
                       for k in range(20)], None),
    ("twenty points, alternating", [[k, 1000 * (-1) ** k] for k in range(20)],
     None),
    ("quarter circle", [[1000, 0], [1000, 1000], [0, 1000]], [1.0, HALF, 1.0]),
    ("heavy middle", [[-1000, 0], [0, 1000], [1000, 0]], [1.0, 40.0, 1.0]),
    ("light middle", [[-1000, 0], [0, 1000], [1000, 0]], [1.0, 0.05, 1.0]),
    ("rational cubic", [[0, 0], [300, 900], [700, -900], [1000, 0]],
     [2.0, 0.5, 3.0, 1.0]),
    ("rational, weights 2**+-40", [[0, 0], [500, 1000], [1000, -300],
                                   [1500, 200]], [2.0**-40, 1.0, 2.0**40, 1.0]),
    ("rational, weights beyond the drawn range", [[0, 0], [500, 1000],
                                                  [1000, 0]], [1.0, 1e30, 1.0]),
    ("rational, twenty points", [[37 * k + 11, (-1) ** k * (53 * k + 7)]
                                 for k in range(20)],
     [1.0 + (k % 5) for k in range(20)]),
]
IDS = [case[0] for case in CURVES]


def box_of(points, weights):
    if weights is None:
        return bezier_curve_bounds(points)
    return rational_bezier_curve_bounds(points, weights)


def magnitude(points):
    return max(abs(Fraction(c)) for point in converted_points(points)
               for c in point)


def single(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def is_single(value):
    return type(value) is float and single(value) == value


def check_against_the_exact_extremes(points, weights, box):
    """Each side holds the exact extreme (its whole enclosure) and is within
    2**-15 M of it; the sides are single-precision values."""
    assert all(is_single(side) for side in box)
    m = magnitude(points)
    enclosures = exact_box(points, weights)
    for side in range(4):
        low, high = enclosures[side]
        value = Fraction(box[side])
        if side < 2:
            assert value <= low and high - value <= TIGHT * m, (side, box)
        else:
            assert value >= high and value - low <= TIGHT * m, (side, box)


def drawn(weights):
    return weights is None or all(2.0**-60 <= w <= 2.0**60 for w in weights)


def sampled_parameters(points, weights, count=600):
    """Single-precision parameters spread over [0, 1], the steps next to its
    ends, and the steps around the sampled extremes of both coordinates."""
    rng = random.Random(len(points))
    ts = sorted({single(rng.random()) for _ in range(count)} | {0.0, 1.0})
    near = []
    for k in range(1, 40):
        near += [single(2.0**-k), single(1.0 - 2.0**-(k % 24 + 1))]
    sample = call_points(ts, points, weights)
    for coordinate in (0, 1):
        for pick in (min, max):
            best = pick(range(len(ts)), key=lambda i: sample[i][coordinate])
            t = ts[best]
            step = max(abs(t), 2.0**-30) * 2.0**-22
            near += [single(min(1.0, max(0.0, t + k * step)))
                     for k in range(-300, 301)]
    return ts + near


def call_points(ts, points, weights):
    if weights is None:
        return bezier_curve_points(ts, points)
    return rational_bezier_curve_points(ts, points, weights)


def check_the_call_inside(points, weights, box):
    ts = sampled_parameters(points, weights)
    for t, (x, y) in zip(ts, call_points(ts, points, weights)):
        assert box[0] <= x <= box[2] and box[1] <= y <= box[3], (t, x, y, box)


def check_against_the_derived_rounding(points, weights, box):
    """Each side reaches the extreme of the coordinate shifted by the call's
    rounding bound, derived again here (reference.call_rounding), and goes
    past it by little more than the search's and single precision's own
    slack."""
    converted = converted_points(points)
    m = magnitude(points)
    for coordinate in (0, 1):
        values = [Fraction(p[coordinate]) for p in converted]
        rounding = call_rounding(values, weights) or [0] * len(values)
        for sign, side in ((1, 2 + coordinate), (-1, coordinate)):
            shifted = [sign * x + r for x, r in zip(values, rounding)]
            low, high = shifted_extreme(shifted, weights)
            value = sign * Fraction(box[side])
            assert value >= high, (side, box)
            assert value - low <= m * Fraction(3, 2**24) + abs(value) * 2**-23


@pytest.mark.parametrize("name, points, weights", CURVES, ids=IDS)
def test_the_box_holds_the_exact_curve_and_is_tight(name, points, weights):
    check_against_the_exact_extremes(points, weights, box_of(points, weights))


@pytest.mark.parametrize("name, points, weights", CURVES, ids=IDS)
def test_the_box_reaches_the_calls_rounding_bound(name, points, weights):
    check_against_the_derived_rounding(points, weights, box_of(points, weights))


@pytest.mark.parametrize("name, points, weights",
                         [case for case in CURVES if drawn(case[2])],
                         ids=[case[0] for case in CURVES if drawn(case[2])])
def test_the_calls_points_lie_in_the_box(name, points, weights):
    check_the_call_inside(points, weights, box_of(points, weights))


def test_the_calls_excursion_past_the_exact_extreme_is_in_the_box():
    # Near an end the expanded weights cancel most: on this quartic the
    # call's y near t = 0 and t = 1 goes below the exact curve's least y by
    # about 20 units of single precision of M, and the box's lower side
    # covers it.
    points = [[1017320514637, -1038041643187], [-919447089252, 949587105303],
              [-761231641975, -751343609306], [220435623616, -978012794169],
              [859363649016, -1038041643187]]
    box = bezier_curve_bounds(points)
    ts = [single(1.0 - k * 2.0**-24) for k in range(1, 3000)] + \
        [single(k * 2.0**-30) for k in range(1, 3000)]
    lowest = min(y for _, y in bezier_curve_points(ts, points))
    exact_low = exact_box(points)[1][0]
    assert Fraction(lowest) < exact_low - magnitude(points) * 2**-20
    assert box[1] <= lowest
    check_against_the_exact_extremes(points, None, box)


@settings(max_examples=30, deadline=None)
@given(st.lists(st.tuples(st.integers(-1000, 1000), st.integers(-1000, 1000)),
                min_size=2, max_size=8),
       st.one_of(st.none(), st.lists(st.sampled_from([0.25, 0.5, 1.0, 3.0, 40.0]),
                                     min_size=8, max_size=8)))
def test_random_curves_exactly(pairs, weights):
    points = [list(p) for p in pairs]
    if weights is not None:
        weights = weights[:len(points)]
    box = box_of(points, weights)
    check_against_the_exact_extremes(points, weights, box)
    check_against_the_derived_rounding(points, weights, box)


def test_one_control_point_is_its_own_box():
    assert bezier_curve_bounds([[7, -3]]) == [7.0, -3.0, 7.0, -3.0]
    assert rational_bezier_curve_bounds([[7, -3]], [2.5]) == [7.0, -3.0, 7.0, -3.0]


def test_one_rational_point_holds_the_calls_own_point():
    # fl(fl(x w) / w) is not always x: the call's point of one control point
    # is off by a unit in its last place here, for every t.
    x = 986590543872
    w = single(3.3734546)
    got = rational_bezier_curve_points([0.0, 0.5, 1.0], [[x, 0]], [w])
    assert got[0] == got[1] == got[2] and got[0][0] != x
    box = rational_bezier_curve_bounds([[x, 0]], [w])
    assert box == [min(x, got[0][0]), 0.0, max(x, got[0][0]), 0.0]


@pytest.mark.parametrize("points, coordinates", [
    ([[7, -3]] * 4, (0, 1)), ([[2**40, 5]] * 6, (0, 1)), ([[3, 9]] * 20, (0, 1)),
    ([[0, 500], [300, 500], [700, 500], [1000, 500]], (1,)),
    ([[-(2**50), 2**50]] + [[k, 2**50] for k in range(9)], (1,)),
], ids=["closed form", "sum", "twenty", "y constant, closed form",
        "y constant, sum"])
def test_a_constant_coordinate_widens_by_the_rounding_only(points, coordinates):
    box = bezier_curve_bounds(points)
    first = converted_points(points)[0]
    for coordinate in coordinates:
        value = first[coordinate]
        bound = max(call_rounding([value] * len(points)))
        low, high = Fraction(box[coordinate]), Fraction(box[2 + coordinate])
        assert low <= value <= high
        # The bound of the rounding, its own slack, and one unit of single
        # precision on either side.
        slack = bound * Fraction(17, 16) + abs(Fraction(value)) * 2**-23 + \
            magnitude(points) * 2**-48
        assert value - low <= slack and high - value <= slack
    check_the_call_inside(points, None, box)


def test_sampling_misses_what_the_box_holds():
    # The box users take today from 100 samples cuts off the extreme of a
    # curve that turns sharply between them; the box holds it.
    points = [[0, 0], [2000000, 0], [-2000000, 1], [0, 1]]
    ts = [k / 99 for k in range(100)]
    sampled = max(x for x, _ in bezier_curve_points(ts, points))
    exact = exact_box(points)[2][0]
    assert Fraction(sampled) < exact - 1
    assert Fraction(bezier_curve_bounds(points)[2]) >= exact


def model_outcome(points, weights=None):
    """reference.bounds_checks: the single call's checks, then the weights'
    range (the polyline's words)."""
    return model_refusal(lambda: reference.bounds_checks(points, weights))


@pytest.mark.parametrize("points", [
    (), [], [[0, 0]] * 21, [(0, 0), [1, 1]], [[0, "a"], [1, 1]],
    [[0, 0], [1, 1]] * 3 + [[5]], [[0, 2**64], [1, 1]], [[1.5, 2], [3, 4]],
    [[0, 0], [1, 1], [2, 2], [3, 3], [4, 4], [5, None]],
])
def test_bezier_refusals_are_the_single_calls(points):
    got = outcome(bezier_curve_bounds, points)
    expected = model_outcome(points)
    assert got[0] == expected[0]
    if expected[1] is not None:
        assert got == expected


@pytest.mark.parametrize("points, weights", [
    ((), []), ([[0, 0]], (1.0,)), ([[0, 0]], [1]), ([[0, 0]] * 2, [1.0]),
    ([], []), ([[0, 0], [5, 5]], [1.0, 0.0]), ([[0, 0], [5, 5]], [1.0, -1.0]),
    ([[0, 0], [5, 5]], [1.0, 2.0**-127]), ([[0, 0], [5, 5]], [2.0**-126, 1.0]),
    ([[0, 0], [5, 5]], [1.0, 3.4028235e38]), ([[0, 0], [5, 5]], [1.0, math.inf]),
    ([[0, 0], [5, 5]], [math.nan, 1.0]), ([[0, "x"], [5, 5]], [1.0, -1.0]),
])
def test_rational_refusals_in_order(points, weights):
    got = outcome(rational_bezier_curve_bounds, points, weights)
    expected = model_outcome(points, weights)
    assert got[0] == expected[0]
    if expected[1] is not None:
        assert got == expected


@pytest.mark.parametrize("call, count", [(bezier_curve_bounds, 1),
                                         (rational_bezier_curve_bounds, 2)])
@pytest.mark.parametrize("given", [0, 3])
def test_wrong_counts_and_keywords(call, count, given):
    args = [[[0, 0], [1, 1]], [1.0, 1.0], 0.5][:given]
    with pytest.raises(TypeError) as caught:
        call(*args)
    plural = "argument" if count == 1 else "arguments"
    assert str(caught.value) == "function takes exactly %d %s (%d given)" % (
        count, plural, given)
    with pytest.raises(TypeError, match="takes no keyword arguments"):
        call(control_points=[[0, 0]])
