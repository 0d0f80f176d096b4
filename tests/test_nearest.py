"""bezier_curve_nearest and rational_bezier_curve_nearest: a parameter whose
exact curve point is within the tolerance of the least distance, and that
point's distance, checked against exact enclosures of the least distance
(the sign changes of the squared distance's derivative, bracketed in exact
arithmetic), with the refusals in order."""

import math
import struct
import warnings
from fractions import Fraction

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from Arcwright import GraphicsError, bezier_curve_nearest, bezier_curve_points
from Arcwright import rational_bezier_curve_nearest
import reference
from outcomes import outcome, parser_double
from reference import CurveError, PointError, PolylineValueError
from reference import converted_points
from reference import exact_squared_distance, least_distance
from values import Float, Index, Real

HALF = math.sqrt(0.5)
DISTANCE = Fraction(1, 2**40)

# (name, control points, weights or None, point)
CASES = [
    ("line, beside", [[-1000, 3], [1000, 7]], None, [10, 500]),
    ("line, beyond its end", [[-1000, 3], [1000, 7]], None, [5000, -20]),
    ("quadratic, inside", [[0, 0], [500, 1000], [1000, 0]], None, [500, 100]),
    ("quadratic, on its axis", [[0, 0], [500, 1000], [1000, 0]], None,
     [500, 400]),
    ("S cubic", [[0, 0], [300, 900], [700, -900], [1000, 0]], None, [500, 100]),
    ("cusp", [[0, 0], [1000, 1000], [0, 1000], [1000, 0]], None, [500, 700]),
    ("loop, inside", [[0, 0], [1500, 1000], [-500, 1000], [1000, 0]], None,
     [500, 600]),
    ("loop, at the crossing", [[0, 0], [1500, 1000], [-500, 1000], [1000, 0]],
     None, [500, 333]),
    ("turning back", [[0, 0], [1000, 0], [-400, 0], [300, 0]], None, [900, 50]),
    ("on the curve, t = 1/2", [[0, 0], [300, 900], [700, -900], [1000, 0]],
     None, [500, 0]),
    ("on the curve, an end", [[0, 0], [300, 900], [700, -900], [1000, 0]],
     None, [1000, 0]),
    ("collinear, uneven", [[-800, -800], [-700, -700], [900, 900]], None,
     [0, 100]),
    ("zero speed at the start", [[0, 0], [0, 0], [1000, 1000], [1000, 0]],
     None, [-50, -50]),
    ("seven points", [[-900, 0], [-600, 800], [-300, -800], [0, 800],
                      [300, -800], [600, 800], [900, 0]], None, [0, 50]),
    ("twenty points", [[37 * k + 11, (-1) ** k * (53 * k + 7)]
                       for k in range(20)], None, [300, 20]),
    ("far away", [[0, 0], [500, 1000], [1000, 0]], None, [1e300, 0]),
    ("far away, both coordinates", [[0, 0], [500, 1000], [1000, 0]], None,
     [-3e200, 7e199]),
    ("quarter circle, at its centre", [[1000, 0], [1000, 1000], [0, 1000]],
     [1.0, HALF, 1.0], [0, 0]),
    ("quarter circle, outside", [[1000, 0], [1000, 1000], [0, 1000]],
     [1.0, HALF, 1.0], [900, 900]),
    ("heavy middle", [[-1000, 0], [0, 1000], [1000, 0]], [1.0, 40.0, 1.0],
     [0, 990]),
    ("rational cubic", [[0, 0], [300, 900], [700, -900], [1000, 0]],
     [2.0, 0.5, 3.0, 1.0], [400, -100]),
    # Weights 2000 apart: the speed bound must take their ratio, or a piece
    # holding the nearest point is wrongly left.
    ("rational, weights far apart", [[429, -802], [-792, 230], [-341, 943],
                                     [-317, 382]], [0.05, 20.0, 0.05, 0.01],
     [-121, 1163]),
]
IDS = [case[0] for case in CASES]


def nearest_of(points, weights, point, tolerance):
    if weights is None:
        return bezier_curve_nearest(points, point, tolerance)
    return rational_bezier_curve_nearest(points, weights, point, tolerance)


def magnitude(points, point):
    return max([abs(Fraction(c)) for p in converted_points(points) for c in p]
               + [abs(Fraction(c)) for c in point])


def single(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def check_nearest(points, weights, point, tolerance, result):
    """t is single precision in [0, 1], its exact point within the least
    distance plus the tolerance, and the distance that point's, within
    2**-40 M'."""
    t, distance = result
    assert type(t) is float and single(t) == t and 0.0 <= t <= 1.0
    low, _ = least_distance(points, weights, point)
    squared = exact_squared_distance(points, weights, point, t)
    assert squared <= (low + Fraction(tolerance)) ** 2
    allowance = DISTANCE * magnitude(points, point)
    near = Fraction(distance)
    assert (max(near - allowance, 0)) ** 2 <= squared <= (near + allowance) ** 2


@pytest.mark.parametrize("share", [2**-14, 2**-20, 2**-8])
@pytest.mark.parametrize("name, points, weights, point", CASES, ids=IDS)
def test_within_the_tolerance_of_the_least_distance(name, points, weights,
                                                    point, share):
    tolerance = float(share * magnitude(points, point))
    result = nearest_of(points, weights, point, tolerance)
    check_nearest(points, weights, point, tolerance, result)
    # The same arguments give the same bits.
    assert nearest_of(points, weights, point, tolerance) == result


@settings(max_examples=25, deadline=None)
@given(st.lists(st.tuples(st.integers(-1000, 1000), st.integers(-1000, 1000)),
                min_size=1, max_size=6),
       st.tuples(st.integers(-3000, 3000), st.integers(-3000, 3000)),
       st.floats(-20, -4),
       st.one_of(st.none(), st.lists(st.sampled_from([0.25, 0.5, 1.0, 3.0]),
                                     min_size=6, max_size=6)))
def test_random_curves_exactly(pairs, point, share, weights):
    points = [list(p) for p in pairs]
    if weights is not None:
        weights = weights[:len(points)]
    tolerance = float(max(magnitude(points, point), 1)) * 2.0**share
    result = nearest_of(points, weights, list(point), tolerance)
    check_nearest(points, weights, list(point), tolerance, result)


def naive_nearest(points, point):
    """What users do today: the nearest of 100 sampled points, refined by a
    golden-section search between its neighbours."""
    ts = [k / 99 for k in range(100)]
    sample = bezier_curve_points(ts, points)
    best = min(range(100), key=lambda k: math.hypot(sample[k][0] - point[0],
                                                    sample[k][1] - point[1]))
    low, high = Fraction(ts[max(best - 1, 0)]), Fraction(ts[min(best + 1, 99)])
    ratio = Fraction(math.sqrt(5) - 1) / 2
    for _ in range(60):
        a, b = high - ratio * (high - low), low + ratio * (high - low)
        if (exact_squared_distance(points, None, point, a)
                < exact_squared_distance(points, None, point, b)):
            high = b
        else:
            low = a
    return (low + high) / 2


def test_a_loop_sends_the_sampled_search_to_the_wrong_branch():
    # Near its crossing the loop's first branch moves fast, so its samples
    # lie far apart, and the point, 10 away from it, is nearest a sample of
    # the slow second branch, 22 away: refined there, the sampled search
    # stays on the wrong branch. The module's search does not.
    points = [[0, 0], [3000, 2000], [-2000, 2000], [1000, 0]]
    point = [475.4, 367.0]
    tolerance = 1.0
    low, _ = least_distance(points, None, point)
    naive = naive_nearest(points, point)
    assert exact_squared_distance(points, None, point, naive) > (low + 10) ** 2
    result = bezier_curve_nearest(points, point, tolerance)
    check_nearest(points, None, point, tolerance, result)
    assert result[0] < 0.1 < 0.9 < naive


@pytest.mark.parametrize("points, weights", [
    ([[7, -3]], None), ([[7, -3]] * 5, None), ([[7, -3]], [2.0]),
    ([[7, -3]] * 3, [1.0, 3.0, 0.5])], ids=["one", "equal", "rational one",
                                           "rational equal"])
def test_a_curve_of_one_point_gives_t_zero(points, weights):
    t, distance = nearest_of(points, weights, [10, 1], 0.5)
    assert t == 0.0 and distance == 5.0


def test_the_origin_itself():
    assert bezier_curve_nearest([[0, 0]] * 3, [0, 0], 1.0) == [0.0, 0.0]


def test_far_points_give_finite_distances():
    t, distance = bezier_curve_nearest([[0, 0], [500, 1000], [1000, 0]],
                                       (1e300, 0.0), 1e295)
    assert 0.0 <= t <= 1.0 and distance == 1e300
    # Beyond the largest double the distance is infinite, as math.hypot's.
    big = 1.7e308
    assert bezier_curve_nearest([[0, 0]], [big, big], 1e303)[1] == \
        math.hypot(big, big) == math.inf


@pytest.mark.parametrize("points", [
    [[0, 0], [1000, 1000], [0, 1000], [1000, 0]],
    [[0, 0], [3000, 2000], [-2000, 2000], [1000, 0]],
    [[k * 100, 1000 * (-1) ** k] for k in range(20)],
    [[-(2**62), 2**62], [2**62, 2**62], [2**62, -(2**62)]],
], ids=["cusp", "loop", "twenty alternating", "largest coordinates"])
def test_two_to_the_minus_fourteen_is_never_refused(points):
    for point in ([0, 0], [1, -1], [500, 500], converted_points(points)[0]):
        tolerance = float(2.0**-14 * magnitude(points, point))
        check_nearest(points, None, point, tolerance,
                      bezier_curve_nearest(points, point, tolerance))


def test_the_rational_tolerance_grows_with_the_weights_ratio():
    # The weights put the whole arc within about 1e-5 of t = 1, where
    # single-precision parameters are 2**-24 apart: finer tolerances are
    # refused there, and 2**-14 times the weights' ratio is not.
    points = [[0, 0], [1000, 1000], [2000, 0]]
    weights = [1e12, 1e6, 1.0]
    point = [1800, 100]
    with pytest.raises(ValueError, match="finer than single-precision "
                       "parameters can resolve near the nearest point of this "
                       "curve, near t = 0.9999"):
        rational_bezier_curve_nearest(points, weights, point, 0.01)
    tolerance = float(2.0**-14 * 1e12 * magnitude(points, point))
    check_nearest(points, weights, point, tolerance,
                  rational_bezier_curve_nearest(points, weights, point,
                                                tolerance))
    # Mirrored, the arc lies near t = 0, where the parameters are dense.
    mirrored = rational_bezier_curve_nearest(points, weights[::-1], point, 0.01)
    check_nearest(points, weights[::-1], point, 0.01, mirrored)


def model_outcome(points, weights, point, tolerance):
    """The checks in their order: the tolerance's conversion (the caller's),
    then reference.nearest_checks, whose coordinate errors are compared by
    class, float()'s by class and text."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        try:
            if weights is None:
                reference.bezier(0.0, points)
            else:
                reference.rational_bezier(0.0, points, weights)
        except CurveError as error:
            return GraphicsError, ("\n\nGraphicsError: %s" % error,)
        except Exception as error:  # noqa: BLE001 - a coordinate's error
            return type(error), None
        try:
            reference.nearest_checks(points, weights, point, tolerance)
        except PolylineValueError as error:
            return ValueError, str(error)
        except PointError as error:
            return error.kind, error.text
        except Exception as error:  # noqa: BLE001 - float()'s own error
            return type(error), str(error)
    return "value", None


ONE = [[0, 0], [10, 10]]
BEZIER_CASES = [
    # (control points, point, tolerance)
    (ONE, [1, 1], "1"),
    (ONE, [1, 1], None),
    (ONE, [1, 1], 10**400),
    ((), "x", -1.0),
    ([], [1, 1], 0.5),
    ([[0, 0]] * 21, None, math.nan),
    ([(0, 0), [1, 1]], [1, 1], 0.0),
    ([[0, "a"], [1, 1]], 5, -1.0),
    ([[0, 2**64], [1, 1]], [1, 1], 1.0),
    (ONE, 5, -1.0),
    (ONE, {1, 2}, 0.5),
    (ONE, [1], -1.0),
    (ONE, (1, 2, 3), 0.5),
    (ONE, [1, "x"], -1.0),
    (ONE, ["1.5", 2], 0.5),
    (ONE, [10**400, 2], 0.5),
    (ONE, [None, 2], 0.5),
    (ONE, [math.inf, 2], -1.0),
    (ONE, [1, math.nan], 0.5),
    (ONE, [1, 1], 0.0),
    (ONE, [1, 1], -0.0),
    (ONE, [1, 1], math.inf),
    (ONE, [1, 1], math.nan),
    (ONE, [1e7, 1], 1.0),
    (ONE, [2.0**20, 1], 1.0),
    (ONE, [2.0**20, 1], 0.99),
    ([[7, 7]], [0, 0], 2.0**-20 * 6.99),
    (ONE, [1, 1], Index(2)),
    (ONE, [Real(1.5), Index(3)], Float(0.5)),
    (ONE, [1, 1], True),
    ([[1.5, 2], [3, 4]], [1, 1], 0.5),
]


@pytest.mark.parametrize("points, point, tolerance", BEZIER_CASES)
def test_bezier_refusals_in_order(points, point, tolerance):
    got = outcome(bezier_curve_nearest, points, point, tolerance)
    try:
        converted = parser_double(tolerance)
    except (TypeError, OverflowError) as error:
        assert got == (type(error), str(error))
        return
    expected = model_outcome(points, None, point, converted)
    if expected[1] is None:
        assert got[0] == expected[0]
    else:
        assert got == expected


RATIONAL_CASES = [
    # (control points, weights, point, tolerance)
    ([[0, 0]], [1.0], [1, 1], "x"),
    ((), [], "x", -1.0),
    ([[0, 0]], (1.0,), [1, 1], 0.0),
    ([[0, 0]], [1], [1, 1], 0.5),
    ([[0, 0]] * 2, [1.0], [1, 1], 0.5),
    ([[0, 0]], [1.0], 3, -1.0),
    ([[0, 0]], [1.0], [1, 1], -1.0),
    ([], [], [1, 1], 0.5),
    ([], [], [1, 1], -0.5),
    ([], [], [1], 0.5),
    ([[0, 0], [5, 5]], [1.0, 0.0], [1, 1], 0.5),
    ([[0, 0], [5, 5]], [1.0, -1.0], [1, 1], math.nan),
    ([[0, 0], [5, 5]], [1.0, 2.0**-127], [1, 1], 0.5),
    ([[0, 0], [5, 5]], [1.0, 3.4028235e38], [1, 1], 0.5),
    ([[0, 0], [5, 5]], [1.0, math.inf], ["z", 1], 0.5),
    ([[0, 0], [5, 5]], [1.0, 1.0], [1, 1], 2.0**-30),
    ([[0, 0], [2**30, 0]], [1.0, 1.0], [1, 1], 1000.0),
]


@pytest.mark.parametrize("points, weights, point, tolerance", RATIONAL_CASES)
def test_rational_refusals_in_order(points, weights, point, tolerance):
    got = outcome(rational_bezier_curve_nearest, points, weights, point,
                  tolerance)
    try:
        converted = parser_double(tolerance)
    except TypeError as error:
        assert got == (TypeError, str(error))
        return
    expected = model_outcome(points, weights, point, converted)
    if expected[1] is None:
        assert got[0] == expected[0]
    else:
        assert got == expected


@pytest.mark.parametrize("call, count", [(bezier_curve_nearest, 3),
                                         (rational_bezier_curve_nearest, 4)])
@pytest.mark.parametrize("given", [0, 2, 5])
def test_wrong_counts_and_keywords(call, count, given):
    args = [[[0, 0], [1, 1]], [1.0, 1.0], [0, 0], 0.5, 1][:given]
    with pytest.raises(TypeError) as caught:
        call(*args)
    assert str(caught.value) == \
        "function takes exactly %d arguments (%d given)" % (count, given)
    with pytest.raises(TypeError, match="takes no keyword arguments"):
        call([[0, 0]], [0, 0], tolerance=1.0)


def test_the_point_is_converted_once_each_x_first():
    seen = []

    class Coordinate:
        def __init__(self, name, value):
            self.name, self.value = name, value

        def __float__(self):
            seen.append(self.name)
            return self.value

    point = [Coordinate("x", 500.0), Coordinate("y", 100.0)]
    points = [[0, 0], [500, 1000], [1000, 0]]
    got = bezier_curve_nearest(points, point, 1.0)
    assert seen == ["x", "y"]
    assert got == bezier_curve_nearest(points, (500.0, 100.0), 1.0)


def test_a_conversion_that_empties_the_point_is_harmless():
    point = [None, None]

    class Emptying:
        def __float__(self):
            point.clear()
            return 3.0

    point[0], point[1] = Emptying(), 4.0
    assert bezier_curve_nearest([[0, 0]], point, 1.0) == [0.0, 5.0]
