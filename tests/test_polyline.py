"""bezier_curve_polyline(_parameters) and rational_bezier_curve_polyline
(_parameters): a polyline within a tolerance of the exact curve, proved here
piece by piece in exact arithmetic, with vertices that are the sampling
functions' points bit for bit, and refusals in order."""

import hashlib
import math
import random
import struct
from fractions import Fraction

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from Arcwright import bezier_curve_points
from Arcwright import bezier_curve_polyline, bezier_curve_polyline_parameters
from Arcwright import rational_bezier_curve_points, rational_bezier_curve_polyline
from Arcwright import rational_bezier_curve_polyline_parameters
import reference
from outcomes import model_refusal, outcome, parser_double
from reference import polyline_within
from reference import same_points, segment_estimate
from conftest import EMULATED
from values import Float, Index, Real

HALF = math.sqrt(0.5)

CURVES = [
    # (name, control points, weights or None)
    ("line", [[-1000, 3], [1000, 7]], None),
    ("quadratic arc", [[0, 0], [500, 1000], [1000, 0]], None),
    ("flat quadratic", [[0, 0], [900, 40], [1000, 0]], None),
    ("S cubic", [[0, 0], [300, 900], [700, -900], [1000, 0]], None),
    ("cusp", [[0, 0], [1000, 1000], [0, 1000], [1000, 0]], None),
    ("cusp, reversed", [[0, 0], [1000, 1000], [0, 1000], [1000, 0]][::-1],
     None),
    ("loop", [[0, 0], [1500, 1000], [-500, 1000], [1000, 0]], None),
    ("turning back", [[0, 0], [1000, 0], [-400, 0], [300, 0]], None),
    ("collinear, uneven", [[-800, -800], [-700, -700], [900, 900]], None),
    ("all points equal", [[7, -3]] * 5, None),
    ("zero speed at the start", [[0, 0], [0, 0], [1000, 1000], [1000, 0]], None),
    ("seven points", [[-900, 0], [-600, 800], [-300, -800], [0, 800],
                      [300, -800], [600, 800], [900, 0]], None),
    ("twenty points", [[100 * k - 1000, (-1) ** k * (50 * k + 100) % 997]
                       for k in range(20)], None),
    ("quarter circle", [[1000, 0], [1000, 1000], [0, 1000]], [1.0, HALF, 1.0]),
    ("heavy middle", [[-1000, 0], [0, 1000], [1000, 0]], [1.0, 40.0, 1.0]),
    ("light middle", [[-1000, 0], [0, 1000], [1000, 0]], [1.0, 0.05, 1.0]),
    ("rational cubic", [[0, 0], [300, 900], [700, -900], [1000, 0]],
     [2.0, 0.5, 3.0, 1.0]),
    # Pieces whose farthest point lies beyond their chord's end, off its line.
    ("bending past the end", [[348, 677], [331, -115], [344, 13]], None),
    ("hooked cubic", [[0, 0], [900, 0], [1300, 400], [800, 300]], None),
    ("rational, bending past the end", [[348, 677], [331, -115], [344, 13]],
     [0.8, 2.5, 0.6]),
    # Ends off both axes and end weights that no scaling makes 1.
    ("rational, ends off the axes",
     [[-300, 250], [200, 900], [800, -400], [950, 610]], [0.7, 3.0, 1.9, 0.45]),
    ("rational, twenty points",
     [[25 * k - 230, (k * k * 7) % 90 + 35] for k in range(20)],
     [0.4 + (k % 4) * 0.8 for k in range(20)]),
]
TOLERANCES = [0.1, 0.5, 2.0]


def parameters_of(points, weights, tolerance):
    if weights is None:
        return bezier_curve_polyline_parameters(points, tolerance)
    return rational_bezier_curve_polyline_parameters(points, weights, tolerance)


def next_double(value, toward):
    """math.nextafter, which CPython 3.8 does not have, for finite
    positive values."""
    bits = struct.unpack("<q", struct.pack("<d", value))[0]
    bits += 1 if toward > value else -1
    return struct.unpack("<d", struct.pack("<q", bits))[0]


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def check_parameters(ts):
    assert ts[0] == 0.0 and ts[-1] == 1.0
    assert all(type(t) is float and f32(t) == t for t in ts)
    assert all(a < b for a, b in zip(ts, ts[1:]))


@pytest.mark.parametrize("tolerance", TOLERANCES)
@pytest.mark.parametrize("name, points, weights", CURVES,
                         ids=[c[0] for c in CURVES])
def test_every_piece_within_the_tolerance_exactly(name, points, weights,
                                                   tolerance):
    ts = parameters_of(points, weights, tolerance)
    check_parameters(ts)
    assert polyline_within(points, ts, tolerance, weights) is None


@settings(max_examples=25, deadline=None)
@given(st.lists(st.tuples(st.integers(-1000, 1000), st.integers(-1000, 1000)),
                min_size=2, max_size=5),
       st.floats(0.1, 2.0),
       st.one_of(st.none(), st.lists(st.floats(0.125, 8.0), min_size=5,
                                     max_size=5)))
def test_random_curves_within_the_tolerance_exactly(pairs, tolerance, weights):
    points = [list(p) for p in pairs]
    if weights is not None:
        weights = weights[:len(points)]
    ts = parameters_of(points, weights, tolerance)
    check_parameters(ts)
    assert polyline_within(points, ts, tolerance, weights) is None


def test_the_exact_check_finds_a_fault():
    # A chain that is not within the tolerance: the check says so, not
    # merely that it cannot prove it.
    points = [[0, 0], [500, 1000], [1000, 0]]
    ts = bezier_curve_polyline_parameters(points, 2.0)
    assert polyline_within(points, ts, 1.0)[1] is False
    assert polyline_within(points, [0.0, 1.0], 499.0)[1] is False
    assert polyline_within(points, [0.0, 1.0], 500.0) is None


# The SHA-256 of the parameters of digest_cases(), as little-endian floats.
DIGEST = "67ad0421d840b61523766e93b448a0a296a6f7f715dbf218d9065a486364774c"


def parameters_digest(cases):
    digest = hashlib.sha256()
    for points, weights, tolerance in cases:
        ts = parameters_of(points, weights, tolerance)
        digest.update(struct.pack("<I%df" % len(ts), len(ts), *ts))
    return digest.hexdigest()


# Curves that take the search's rarer turns: turning back along a line
# (the start model's distance beyond the chord), and a corner of repeated
# control points after a straight run (a piece accepted far below the
# limit just before a wall).
DIGEST_CURVES = [
    [[0, 0], [1000, 0], [-400, 0], [300, 0], [900, 0], [100, 0]],
    [[0, 0], [900, 10], [-500, 0], [800, -10], [-200, 0], [600, 5], [0, 0]],
    [[747, -485], [7, 178], [7, 178], [7, 178], [605, -498]],
]


def digest_cases():
    cases = [(points, weights, tolerance) for _, points, weights in CURVES
             for tolerance in (0.05, 0.5, 5.0)]
    cases += [(points, None, tolerance) for points in DIGEST_CURVES
              for tolerance in (0.02, 0.3, 1.0)]
    for count in range(4, 21):
        points = [[37 * k + 11, (-1) ** k * (53 * k + 7)] for k in range(count)]
        weights = [0.5 + (k % 3) for k in range(count)]
        for tolerance in (0.03, 0.4, 6.0):
            cases.append((points, None, tolerance))
        cases.append((points, weights, 0.4))
    return cases


def test_the_same_parameters_on_every_platform():
    # Every decision of the search is formed from +, -, *, / and square
    # roots of doubles and roundings to single precision, each correctly
    # rounded everywhere, so these parameters are the same bits on every
    # platform and interpreter the suite runs on; a libm function or a
    # vector-width dependence in a decision would show as another digest
    # somewhere. A change to the search changes the digest: print
    # parameters_digest(digest_cases()) and record it with the change.
    assert parameters_digest(digest_cases()) == DIGEST


@pytest.mark.parametrize("count", range(1, 21))
def test_vertices_are_the_sampled_points(count):
    points = [[97 * k - 900, (-1) ** k * (31 * k + 5)] for k in range(count)]
    weights = [0.5 + (k % 4) for k in range(count)]
    ts = bezier_curve_polyline_parameters(points, 0.25)
    assert same_points(bezier_curve_polyline(points, 0.25),
                       bezier_curve_points(ts, points))
    ts = rational_bezier_curve_polyline_parameters(points, weights, 0.25)
    check_parameters(ts)
    assert same_points(rational_bezier_curve_polyline(points, weights, 0.25),
                       rational_bezier_curve_points(ts, points, weights))


@pytest.mark.parametrize(
    "points, weights",
    [([[0, 0], [1000, 500]], None),
     ([[-5, -5], [0, 0], [200, 200], [1000, 1000]], None),
     ([[3, 4]] * 6, None),
     ([[0, 0], [10, 0], [1000, 0]], [1.0, 9.0, 0.5]),
     ([[7, 7]], None),
     ([[7, 7]], [2.0]),
     # The sampled bound of a straight piece ties with its hull in real
     # arithmetic, and must not cost the factor that weights of many orders
     # of magnitude put on the margin.
     ([[0, 0], [1000, 0]], [1e30, 1.0]),
     ([[-900, 100], [900, -100]], [7e-34, 2e30]),
     ([[900, 800], [400, 500]], [4e-35, 2e32]),
     ([[500, 300], [800, 200]], [9e-29, 1e24]),
     ([[-300, -500], [800, 1000]], [6e-19, 4e30]),
     ([[-1000, 700], [300, -800]], [2.0**-126, reference.FLT_MAX])],
    ids=["line", "collinear forward", "one point repeated", "rational line",
         "one point", "one rational point", "weights 1e30 and 1",
         "weights 7e-34 and 2e30", "weights 4e-35 and 2e32",
         "weights 9e-29 and 1e24", "weights 6e-19 and 4e30",
         "the extreme weights"])
def test_straight_curves_take_one_segment(points, weights):
    assert parameters_of(points, weights, 0.1) == [0.0, 1.0]
    vertices = (bezier_curve_polyline(points, 0.1) if weights is None
                else rational_bezier_curve_polyline(points, weights, 0.1))
    assert len(vertices) == 2


def count_curves():
    """(name, control points, weights or None) of the segment-count table:
    the exact checks' curves, the named ones the promise is easiest to break
    on, and random curves of 5 to 20 points, fixed by their seed."""
    chosen = random.Random(27)
    named = [
        ("two-point rational line", [[0, 0], [1000, 0]], [1e30, 1.0]),
        ("extreme weights", [[0, 0], [1000, 1000], [2000, 0]],
         [1.0, 1e6, 1e12]),
    ]
    spread = [("random %d points" % count,
               [[chosen.randint(-1000, 1000), chosen.randint(-1000, 1000)]
                for _ in range(count)], None)
              for count in (5, 10, 20)]
    spread.append(("random rational cubic",
                   [[chosen.randint(-1000, 1000), chosen.randint(-1000, 1000)]
                    for _ in range(4)],
                   [chosen.uniform(0.25, 4.0) for _ in range(4)]))
    table = CURVES + named + spread
    # Under emulation every third curve, at the two coarser tolerances.
    return table[::3] if EMULATED else table


STRAIGHT = {"line", "collinear, uneven", "all points equal",
            "two-point rational line"}


def test_segment_counts_against_a_greedy_reference():
    # The promise: close to the fewest segments. A straight curve (rational
    # or not) takes one; elsewhere the count is within 1.4 times
    # the greedy reference's where that needs four or more, and within 1.15
    # times on average over the table. The reference measures distances in
    # double, not a proof: a yardstick (see benchmarks/ for the same counts).
    tolerances = TOLERANCES[1:] if EMULATED else TOLERANCES
    ratios = []
    wrong = []
    for name, points, weights in count_curves():
        for tolerance in tolerances:
            ours = len(parameters_of(points, weights, tolerance)) - 1
            greedy = reference.greedy_segment_count(points, tolerance, weights)
            ratios.append(ours / greedy)
            if name in STRAIGHT and ours != 1 or \
                    greedy >= 4 and ours > 1.4 * greedy:
                wrong.append((name, tolerance, ours, greedy))
    assert not wrong, wrong
    assert sum(ratios) / len(ratios) <= 1.15, sum(ratios) / len(ratios)


def test_turning_back_needs_a_vertex_at_the_turn():
    # x(t) runs out to its largest value and back: the line distance is 0
    # everywhere, the segment distance is not.
    points = [[0, 0], [1000, 0], [500, 0]]
    ts = bezier_curve_polyline_parameters(points, 1.0)
    assert len(ts) >= 3
    vertices = bezier_curve_polyline(points, 1.0)
    turn = 2000 / 3  # x(t) = 2000 t - 1500 t**2 at t = 2/3
    assert min(abs(x - turn) for x, _ in vertices) <= 1.0
    assert polyline_within(points, ts, 1.0) is None


def largest_double_below(value):
    """The largest double below a positive Fraction."""
    candidate = float(value)
    while Fraction(candidate) >= value:
        candidate = next_double(candidate, 0.0)
    return candidate


def symmetric_arcs():
    # Parabolic arcs symmetric about their chord's bisector: the deviation
    # is k |(c, d)| / 2 at the middle, irrational in general.
    for c, d, k in [(400, 300, 1), (500, 120, 1), (333, 77, 2), (901, 15, 1),
                    (250, 410, 1), (123, 456, 1), (640, 480, 1), (17, 713, 1),
                    (321, 654, 1), (707, 101, 1), (99, 800, 1), (512, 333, 1)]:
        yield c, d, k


@pytest.mark.parametrize("c, d, k", list(symmetric_arcs()))
def test_a_hair_below_the_deviation_is_two_segments(c, d, k):
    # The bound for a parabolic arc is its exact deviation, up to rounding:
    # only the rounding margin keeps a tolerance the computed bound may
    # round down to from being accepted for the whole arc.
    points = [[0, 0], [c - k * d, d + k * c], [2 * c, 2 * d]]
    deviation2 = Fraction(k * k * (c * c + d * d), 4)
    exact = Fraction(math.isqrt(int(deviation2 * 10**40)), 10**20)
    while exact * exact < deviation2:
        exact += Fraction(1, 10**20)
    below = largest_double_below(exact)
    assert Fraction(below) ** 2 < deviation2
    assert len(bezier_curve_polyline_parameters(points, below)) >= 3
    above = next_double(float(exact), math.inf) * (1 + 2**-30)
    assert bezier_curve_polyline_parameters(points, above) == [0.0, 1.0]


def model_outcome(points, tolerance, weights=None):
    return model_refusal(
        lambda: reference.polyline_checks(points, tolerance, weights))


BEZIER_CASES = [
    # (control points, tolerance): refused in the order of the checks.
    ([[0, 0], [1, 1]], "1"),
    ([[0, 0], [1, 1]], None),
    ([[0, 0], [1, 1]], 10**400),
    ((), 0.5),
    ((), -1.0),
    ([], 0.5),
    ([[0, 0]] * 21, math.nan),
    ([(0, 0), [1, 1]], 0.0),
    ([[0, "a"], [1, 1]], -1.0),
    ([[0, 0], [1, 1]] * 3 + [[5]], 0.5),
    ([[0, 2**64], [1, 1]], math.inf),
    ([[0, 0], [10, 10]], 0.0),
    ([[0, 0], [10, 10]], -0.0),
    ([[0, 0], [10, 10]], -2.0),
    ([[0, 0], [10, 10]], math.inf),
    ([[0, 0], [10, 10]], math.nan),
    ([[0, 0], [2**20, 10]], 0.99),
    ([[0, 0], [2**20, 10]], 1.0),
    ([[7, 7]], 2.0**-20 * 6.99),
    ([[0, 0], [-(2**40), 2**41], [3, 3]], 2.0**21),
    ([[0, 0], [1, 1]], Index(2)),
    ([[0, 0], [1, 1]], Real(0.5)),
    ([[0, 0], [1, 1]], Float(-0.5)),
    ([[0, 0], [1, 1]], True),
    ([[1.5, 2], [3, 4]], 0.5),
]


@pytest.mark.parametrize("points, tolerance", BEZIER_CASES)
def test_bezier_refusals_in_order(points, tolerance):
    for call in (bezier_curve_polyline_parameters, bezier_curve_polyline):
        got = outcome(call, points, tolerance)
        try:
            converted = parser_double(tolerance)
        except (TypeError, OverflowError) as error:
            assert got == (type(error), str(error))
            continue
        expected = model_outcome(points, converted)
        if expected[1] is None:
            assert got[0] == expected[0]
        else:
            assert got == expected


RATIONAL_CASES = [
    ([[0, 0]], [1.0], "x"),
    ((), [], -1.0),
    ([[0, 0]], (1.0,), 0.0),
    ([[0, 0]], [1], 0.5),
    ([[0, 0]] * 2, [1.0], 0.5),
    ([[0, 0]], [1.0], -1.0),
    ([], [], 0.5),
    ([], [], -0.5),
    ([[0, 0], [5, 5]], [1.0, 0.0], 0.5),
    ([[0, 0], [5, 5]], [1.0, -1.0], 0.5),
    ([[0, 0], [5, 5]], [1.0, 2.0**-127], 0.5),
    ([[0, 0], [5, 5]], [2.0**-126, 1.0], 0.5),
    ([[0, 0], [5, 5]], [next_double(2.0**-126, 0.0), 1.0], 0.5),
    ([[0, 0], [5, 5]], [1.0, 3.4028235e38], 0.5),
    ([[0, 0], [5, 5]], [1.0, reference.FLT_MAX], 0.5),
    ([[0, 0], [5, 5]], [next_double(reference.FLT_MAX, math.inf), 1.0], 0.5),
    ([[0, 0], [5, 5]], [1.0, math.inf], 0.5),
    ([[0, 0], [5, 5]], [math.nan, 1.0], 0.5),
    ([[0, 0], [5, 5]], [1.0, -1.0], math.nan),
    ([[0, 0], [500, 500], [1000, 0]], [1.0, 1e30, 1.0], 0.5),
    ([[0, 0], [500, 500], [1000, 0]], [1e30, 1.0, 1e30], 0.5),
    ([[0, 0], [2**30, 0]], [1.0, 1.0], 1000.0),
]


@pytest.mark.parametrize("points, weights, tolerance", RATIONAL_CASES)
def test_rational_refusals_in_order(points, weights, tolerance):
    for call in (rational_bezier_curve_polyline_parameters,
                 rational_bezier_curve_polyline):
        got = outcome(call, points, weights, tolerance)
        try:
            converted = parser_double(tolerance)
        except TypeError as error:
            assert got == (TypeError, str(error))
            continue
        expected = model_outcome(points, converted, weights)
        if expected[1] is None:
            assert got[0] == expected[0]
        else:
            assert got == expected


@pytest.mark.parametrize("call, count", [
    (bezier_curve_polyline_parameters, 2), (bezier_curve_polyline, 2),
    (rational_bezier_curve_polyline_parameters, 3),
    (rational_bezier_curve_polyline, 3)])
@pytest.mark.parametrize("given", [0, 1, 4])
def test_wrong_counts(call, count, given):
    args = [[[0, 0], [1, 1]], [1.0, 1.0], 0.5, 1][:given]
    with pytest.raises(TypeError) as caught:
        call(*args)
    assert str(caught.value) == \
        "function takes exactly %d arguments (%d given)" % (count, given)


ARCH = [[0, 0], [500, 1000], [1000, 0]]


@pytest.mark.parametrize("points, weights", [
    (ARCH, [1e8, 1.0, 1e8]),
    ([[0, 0], [500, 1000], [1000, 300]], [1e8, 1.0, 1e8]),
    (ARCH, [1e8, 1e8, 1.0]),
    (ARCH, [1.0, 1e8, 1e7]),
], ids=["light middle", "asymmetric", "the largest twice", "the least first"])
def test_the_estimate_limits_at_two_to_the_twenty(points, weights):
    # The module's estimate is modelled operation for operation: at the
    # largest tolerance it puts above 2**20 the call is refused, at the next
    # double it is not. Its origin is the first of the largest weights: the
    # asymmetric curve has its largest weight twice, and so has the third.
    xs = [float(x) for x, _ in points]
    ys = [float(y) for _, y in points]
    tolerance = 1.0
    while segment_estimate(xs, ys, weights, tolerance) <= 2**20:
        tolerance /= 2
    low, high = tolerance, tolerance * 2
    while next_double(low, high) != high:
        middle = (low + high) / 2
        if segment_estimate(xs, ys, weights, middle) > 2**20:
            low = middle
        else:
            high = middle
    assert segment_estimate(xs, ys, weights, low) == 2**20 + 1
    assert segment_estimate(xs, ys, weights, high) == 2**20
    with pytest.raises(ValueError, match="more than 2\\*\\*20 segments"):
        rational_bezier_curve_polyline_parameters(points, weights, low)
    ts = rational_bezier_curve_polyline_parameters(points, weights, high)
    check_parameters(ts)
    assert len(ts) < 1000


def test_finest_tolerance_on_the_largest_coordinates():
    # At the floor, 2**-20 of the largest magnitude, a polynomial curve is
    # always drawn: the estimate bounds its count.
    points = [[-(2**62), 2**62], [2**62, 2**62], [2**62, -(2**62)]]
    ts = bezier_curve_polyline_parameters(points, 2.0**42)
    check_parameters(ts)
    assert len(ts) < 40000
    with pytest.raises(ValueError, match="below 2\\*\\*-20"):
        bezier_curve_polyline_parameters(points, next_double(2.0**42, 0))


def test_conversions_run_once_and_warn_once():
    conversions = []

    class Counting:
        def __index__(self):
            conversions.append(self)
            return 500

    with pytest.warns(DeprecationWarning) as record:
        got = bezier_curve_polyline([[0.5, 0], [Counting(), 1000], [1000, 0]],
                                    0.5)
    assert len(record) == 1 and len(conversions) == 1
    assert same_points(got, bezier_curve_polyline([[0, 0], [500, 1000],
                                                   [1000, 0]], 0.5))


def test_a_turn_finer_than_the_parameters_near_one_is_refused():
    # The weights put the whole arc within about 1e-5 of t = 1, where
    # single-precision parameters are 2**-24 apart; near t = 0 they are
    # dense, and the mirrored curve is drawn.
    points = [[0, 0], [1000, 1000], [2000, 0]]
    with pytest.raises(ValueError, match="finer than single-precision "
                       "parameters can resolve on this curve, near t = 0.9999"):
        rational_bezier_curve_polyline(points, [1e12, 1e6, 1.0], 0.1)
    ts = rational_bezier_curve_polyline_parameters(points, [1.0, 1e6, 1e12],
                                                   0.1)
    check_parameters(ts)
    assert ts[1] < 1e-4 and len(ts) > 20
    assert polyline_within(points, ts, 0.1, [1.0, 1e6, 1e12]) is None
