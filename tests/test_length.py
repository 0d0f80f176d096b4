"""bezier_curve_length(_parameters) and rational_bezier_curve_length
(_parameters): a length within the tolerance of the exact curve's, and
parameters at which the exact length from 0 is within the tolerance of each
length asked for, checked against the exact curve's length in high
precision; the order of the parameters, the ways lengths are given, and the
refusals in order."""

import math
import pickle
import platform
import struct
import sys
from array import array
from fractions import Fraction

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from Arcwright import bezier_curve_length, bezier_curve_length_parameters
from Arcwright import rational_bezier_curve_length
from Arcwright import rational_bezier_curve_length_parameters
import reference
from reference import ExactCurve
from outcomes import model_refusal, outcome, parser_double
from test_polyline import next_double
from values import Float, Index, Real

EMULATED = platform.machine() not in ("x86_64", "AMD64", "i686", "i386")
HALF = math.sqrt(0.5)


def arc(radius, tangent):
    """A circular arc of the given radius from (radius, 0), turning by
    2 atan(tangent), as a rational quadratic with integer control points;
    its length is radius times the angle."""
    p, q = tangent
    end = (radius * (q * q - p * p) // (q * q + p * p),
           radius * 2 * p * q // (q * q + p * p))
    points = [[radius, 0], [radius, radius * p // q], list(end)]
    return points, [1.0, q / math.hypot(p, q), 1.0], radius * 2 * math.atan2(p, q)


QUARTER = arc(1000, (1, 1))
TWENTY = [[37 * k + 11, (-1) ** k * (53 * k + 7)] for k in range(20)]
SEVEN = [[-900, 0], [-600, 800], [-300, -800], [0, 800], [300, -800],
         [600, 800], [900, 0]]
SMALL_ARC = arc(1000, (1, 2))
THIRD_ARC = arc(1500, (1, 3))

CURVES = [
    # (name, control points, weights or None)
    ("line", [[-1000, 3], [1000, 7]], None),
    ("collinear, uneven", [[-800, -800], [-700, -700], [900, 900]], None),
    ("quadratic arc", [[0, 0], [500, 1000], [1000, 0]], None),
    ("S cubic", [[0, 0], [300, 900], [700, -900], [1000, 0]], None),
    ("cusp", [[0, 0], [1000, 1000], [0, 1000], [1000, 0]], None),
    ("near cusp", [[0, 0], [1000, 1000], [1, 1000], [1000, 0]], None),
    ("loop", [[0, 0], [1500, 1000], [-500, 1000], [1000, 0]], None),
    ("turning back", [[0, 0], [1000, 0], [-400, 0], [300, 0]], None),
    ("zero speed at the start", [[0, 0], [0, 0], [1000, 1000], [1000, 0]],
     None),
    ("seven points", SEVEN, None),
    ("twenty points", TWENTY, None),
    ("quarter circle",) + QUARTER[:2],
    ("arc of 2 atan(1/2)",) + SMALL_ARC[:2],
    ("heavy middle", [[-1000, 0], [0, 1000], [1000, 0]], [1.0, 40.0, 1.0]),
    ("rational cubic", [[0, 0], [300, 900], [700, -900], [1000, 0]],
     [2.0, 0.5, 3.0, 1.0]),
    ("rational line", [[0, 0], [10, 0], [1000, 0]], [1.0, 9.0, 0.5]),
]
# The tolerance over M: coarse, the speed targets' 2**-14, and the floor.
SHARES = [2.0**-6, 2.0**-14, 2.0**-20]

_exact = {}


def exact(points, weights):
    key = (repr(points), repr(weights))
    if key not in _exact:
        _exact[key] = ExactCurve(points, weights)
    return _exact[key]


def magnitude(points):
    return max(max(abs(x), abs(y)) for x, y in points)


def length_of(points, weights, tolerance):
    if weights is None:
        return bezier_curve_length(points, tolerance)
    return rational_bezier_curve_length(points, weights, tolerance)


def parameters_of(points, weights, lengths, tolerance):
    if weights is None:
        return bezier_curve_length_parameters(points, lengths, tolerance)
    return rational_bezier_curve_length_parameters(points, weights, lengths,
                                                   tolerance)


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def check_parameters(points, weights, lengths, ts, tolerance):
    """Every parameter a single-precision value in [0, 1], at which the
    exact length from 0 is within the tolerance of its length; one
    integration per step between the parameters in increasing order."""
    assert len(ts) == len(lengths)
    assert all(type(t) is float and f32(t) == t and 0.0 <= t <= 1.0
               for t in ts)
    curve = exact(points, weights)
    scale = magnitude(points) or 1
    position, covered = 0.0, 0
    for t, length in sorted(zip(ts, lengths)):
        covered += curve.length(position, t, scale)
        position = t
        assert abs(covered - length) <= tolerance, (t, length)


@pytest.mark.parametrize("share", SHARES[:2] if EMULATED else SHARES)
@pytest.mark.parametrize("name, points, weights", CURVES,
                         ids=[c[0] for c in CURVES])
def test_length_within_the_tolerance(name, points, weights, share):
    tolerance = share * magnitude(points)
    got = length_of(points, weights, tolerance)
    assert abs(got - exact(points, weights).length(scale=tolerance)) \
        <= tolerance


@pytest.mark.parametrize("points, weights, closed_form", [
    ([[-1000, 3], [1000, 7]], None, math.hypot(2000, 4)),
    ([[-5, -5], [0, 0], [200, 200], [1000, 1000]], None, 1005 * math.sqrt(2)),
    ([[0, 0], [10, 0], [1000, 0]], [1.0, 9.0, 0.5], 1000.0),
    QUARTER, SMALL_ARC, THIRD_ARC,
    ([[-1, 1], [-1, 5], [0, -5]], [1.0, 1e30, 1.0], 4 + math.sqrt(101)),
], ids=["line", "collinear forward", "rational line", "quarter circle",
        "arc 1/2", "arc 1/3", "dwarfed ends"])
def test_closed_forms(points, weights, closed_form):
    # Straight lines traversed once have the chord's length, circular arcs
    # the radius times the angle (the weight's rounding moves the exact
    # curve by far less than a millionth of the tolerance). A middle weight
    # 1e30 times its neighbours' gives the control polygon's length: no
    # more, and no less than the chords through C(1/2), within 1e-29 of
    # the middle point. The curve runs each leg within about 1e-30 of t = 0
    # or t = 1, where the reference must find it.
    assert abs(exact(points, weights).length(scale=1) - closed_form) < 1e-9
    for share in SHARES:
        tolerance = share * magnitude(points)
        assert abs(length_of(points, weights, tolerance) - closed_form) \
            <= tolerance


@pytest.mark.parametrize("points, weights", [
    ([[7, -3]], None), ([[7, -3]] * 5, None), ([[3, 4]], [2.0]),
    ([[3, 4]] * 3, [1.0, 5.0, 0.25])])
def test_a_point_has_length_zero(points, weights):
    assert length_of(points, weights, 0.5) == 0.0
    got = parameters_of(points, weights, [0, 0.0, -0.0], 0.5)
    assert got == [0.0, 0.0, 0.0]
    assert all(math.copysign(1.0, t) == 1.0 for t in got)
    with pytest.raises(ValueError, match="beyond the curve's length 0.0"):
        parameters_of(points, weights, [0.0, 1e-300], 0.5)


PARAMETER_CASES = [c for c in CURVES if c[0] != "heavy middle"]


@pytest.mark.parametrize("share", SHARES[:2] if EMULATED else SHARES)
@pytest.mark.parametrize("name, points, weights", PARAMETER_CASES,
                         ids=[c[0] for c in PARAMETER_CASES])
def test_parameters_within_the_tolerance(name, points, weights, share):
    tolerance = share * magnitude(points)
    total = length_of(points, weights, tolerance)
    lengths = [k * total / 9 for k in range(9)] + [total, total, 0.0, -0.0,
                                                   total / 3.7]
    ts = parameters_of(points, weights, lengths, tolerance)
    assert ts[9] == ts[10] and ts[11] == ts[12] == 0.0
    check_parameters(points, weights, lengths, ts, tolerance)


def test_heavy_weights_resolved_near_the_start_refused_near_the_end():
    # Weight 40 in the middle: the curve runs fast at both ends, where near
    # t = 0 parameters are dense and near t = 1 they are 2**-24 apart, so
    # that neighbours there are farther apart on the curve than the
    # tolerance.
    points, weights = [[-1000, 0], [0, 1000], [1000, 0]], [1.0, 40.0, 1.0]
    tolerance = 2.0**-20 * 1000
    total = length_of(points, weights, tolerance)
    lengths = [total / 9, total / 5]
    ts = parameters_of(points, weights, lengths, tolerance)
    check_parameters(points, weights, lengths, ts, tolerance)
    with pytest.raises(ValueError, match="finer than single-precision "
                       "parameters can resolve on this curve near length "
                       ".* at index 1$"):
        parameters_of(points, weights, [total / 9, total * 7 / 9], tolerance)
    # A length beyond the curve's is reported before one that cannot be
    # resolved.
    with pytest.raises(ValueError, match="at index 1 is beyond"):
        parameters_of(points, weights, [2757.3, total * 2], tolerance)
    with pytest.raises(ValueError, match="resolve on this curve near length "
                       "2757.3 at index 0$"):
        parameters_of(points, weights, [2757.3, total], tolerance)
    # The curve reversed: the same lengths are resolved from t = 0.
    reversed_ts = parameters_of(points[::-1], weights, [total * 2 / 9],
                                tolerance)
    check_parameters(points[::-1], weights, [total * 2 / 9], reversed_ts,
                     tolerance)


def test_order_is_kept():
    points = [[0, 0], [1000, 1000], [0, 1000], [1000, 0]]
    tolerance = 2.0**-14 * 1000
    total = bezier_curve_length(points, tolerance)
    lengths = [min(total, total * ((7 * k) % 23) / 22) for k in range(23)]
    lengths += [lengths[3], 0.0, total, lengths[5] * (1 + 2**-50)]
    ts = bezier_curve_length_parameters(points, lengths, tolerance)
    for i, a in enumerate(lengths):
        for j, b in enumerate(lengths):
            if a <= b:
                assert ts[i] <= ts[j]
    # The same parameters, whatever the order asked in.
    order = sorted(range(len(lengths)), key=lengths.__getitem__)
    in_order = bezier_curve_length_parameters(
        points, [lengths[k] for k in order], tolerance)
    assert in_order == [ts[k] for k in order]
    check_parameters(points, None, lengths, ts, tolerance)


def test_order_is_kept_within_a_tolerance_of_each_other():
    # Lengths closer together than the tolerance, in decreasing order: each
    # may be answered by the same parameter, never by one further back.
    points = [[0, 0], [300, 900], [700, -900], [1000, 0]]
    tolerance = 2.0**-6 * 1000
    lengths = [500 + tolerance * k / 50 for k in range(100)][::-1]
    ts = bezier_curve_length_parameters(points, lengths, tolerance)
    assert ts == sorted(ts, reverse=True)
    check_parameters(points, None, lengths[::9], ts[::9], tolerance)


class Counting:
    """A length through __float__, counted."""

    calls = 0

    def __init__(self, value):
        self.value = value

    def __float__(self):
        Counting.calls += 1
        return self.value


def test_lengths_of_every_kind_give_the_same_parameters():
    points = [[0, 0], [300, 900], [700, -900], [1000, 0]]
    tolerance = 0.25
    values = [0.0, 100.0, 333.5, 1000.25, 1500.0]
    expected = bezier_curve_length_parameters(points, values, tolerance)
    doubles = array("d", [v for v in values for _ in range(2)])
    forms = [
        tuple(values), iter(values), (v for v in values),
        array("d", values), array("f", values), memoryview(doubles)[::2],
        memoryview(array("f", [v for v in values for _ in range(3)]))[1::3],
        [0, 100, Fraction(667, 2), Float(1000.25), Index(1500)],
        [Counting(v) for v in values],
    ]
    for form in forms:
        assert bezier_curve_length_parameters(points, form, tolerance) == \
            expected
    Counting.calls = 0
    bezier_curve_length_parameters(points, [Counting(v) for v in values],
                                   tolerance)
    assert Counting.calls == len(values)
    # A buffer of other items is iterated: bytes give ints.
    assert bezier_curve_length_parameters(points, b"\x00\x64", tolerance) == \
        expected[:2]
    assert bezier_curve_length_parameters(points, [], tolerance) == []


@pytest.mark.skipif(sys.version_info < (3, 12), reason="a class exports a "
                    "buffer through __buffer__ from CPython 3.12 on")
def test_an_exporter_that_refuses_with_buffer_error_is_iterated():
    class Refusing:
        def __buffer__(self, flags):
            raise BufferError("not as a buffer")

        def __iter__(self):
            return iter([0.0, 500.0])

    points = [[0, 0], [300, 900], [700, -900], [1000, 0]]
    assert bezier_curve_length_parameters(points, Refusing(), 0.5) == \
        bezier_curve_length_parameters(points, [0.0, 500.0], 0.5)


def test_an_exporter_that_fails_otherwise_than_with_buffer_error():
    # A released pickle buffer refuses its export with ValueError and is no
    # iterable: its error ends the call.
    released = pickle.PickleBuffer(array("d", [0.5]))
    released.release()
    with pytest.raises(ValueError, match="released PickleBuffer"):
        bezier_curve_length_parameters([[0, 0], [1, 1]], released, 0.5)


def test_lengths_are_never_narrowed():
    # The length returned may be asked for bit for bit, and the next double
    # is beyond it; single precision would round both to one value.
    points = [[0, 0], [300, 900], [700, -900], [1000, 0]]
    for tolerance in (2.0**-14 * 1000, 0.5, 3.0):
        total = bezier_curve_length(points, tolerance)
        assert f32(total) != total
        above = next_double(total, math.inf)
        assert bezier_curve_length_parameters(points, [total], tolerance) \
            in ([1.0], [f32(1.0 - 2**-24)])
        with pytest.raises(ValueError) as caught:
            bezier_curve_length_parameters(points, [0.0, above], tolerance)
        assert str(caught.value) == (
            "length %r at index 1 is beyond the curve's length %r"
            % (above, total))
        with pytest.raises(ValueError):
            bezier_curve_length_parameters(points, array("d", [above]),
                                           tolerance)


def test_rational_length_matches_its_polynomial_curve():
    # Equal weights give the polynomial curve: both within the tolerance of
    # the same exact length.
    points = [[0, 0], [300, 900], [700, -900], [1000, 0]]
    tolerance = 2.0**-14 * 1000
    value = exact(points, None).length(scale=1)
    assert abs(rational_bezier_curve_length(points, [3.0] * 4, tolerance)
               - value) <= tolerance


@settings(max_examples=6 if EMULATED else 15, deadline=None)
@given(st.lists(st.tuples(st.integers(-1000, 1000), st.integers(-1000, 1000)),
                min_size=2, max_size=6),
       st.sampled_from(SHARES),
       st.one_of(st.none(), st.lists(st.floats(0.125, 8.0), min_size=6,
                                     max_size=6)),
       st.lists(st.floats(0.0, 1.0), min_size=1, max_size=4))
def test_random_curves_within_the_tolerance(pairs, share, weights, shares):
    points = [list(p) for p in pairs]
    if weights is not None:
        weights = weights[:len(points)]
    tolerance = share * (magnitude(points) or 1)
    total = length_of(points, weights, tolerance)
    assert abs(total - exact(points, weights).length(scale=tolerance)) \
        <= tolerance
    lengths = [s * total for s in shares]
    try:
        ts = parameters_of(points, weights, lengths, tolerance)
    except ValueError as error:
        # Only the rational curve may be refused here, for resolution.
        assert weights is not None and "finer than" in str(error)
        return
    check_parameters(points, weights, lengths, ts, tolerance)


# ---- refusals ----

def model_outcome(points, tolerance, weights=None, lengths=None):
    """The refusal the model expects before any piece is measured, or
    ("value", None), or ("value", []) for no lengths."""
    def checks():
        reference.length_checks(points, tolerance, weights)
        if lengths is not None and not reference.lengths_checks(lengths):
            return []
        reference.length_estimate_check(points, tolerance, weights)
        return None

    return model_refusal(checks)


REFUSALS = [
    # (control points, weights or None, lengths, tolerance)
    ([[0, 0], [1, 1]], None, [1.0], "1"),
    ([[0, 0], [1, 1]], None, [1.0], None),
    ([[0, 0], [1, 1]], None, "x", 10**400),
    ((), None, "x", -1.0),
    ([], None, [-1.0], 0.5),
    ([[0, 0]] * 21, None, [1.0], math.nan),
    ([(0, 0), [1, 1]], None, [1.0], 0.0),
    ([[0, "a"], [1, 1]], None, [1.0], -1.0),
    ([[0, 0], [10, 10]], None, [1.0], -0.0),
    ([[0, 0], [10, 10]], None, [1.0], math.inf),
    ([[0, 0], [2**20, 10]], None, ["x"], 0.99),
    ([[0, 0], [2**20, 10]], None, [-1.0], 1.0),
    ([[0, 0], [10, 10]], None, [1.0, "x", -1.0], 0.5),
    ([[0, 0], [10, 10]], None, [1.0, -1.0, "x"], 0.5),
    ([[0, 0], [10, 10]], None, [1.0, math.nan], 0.5),
    ([[0, 0], [10, 10]], None, [1.0, -math.inf, math.inf], 0.5),
    ([[0, 0], [10, 10]], None, [10**400], 0.5),
    ([[0, 0], [10, 10]], None, 5, 0.5),
    ([[0, 0], [10, 10]], None, [1.0], Index(2)),
    ([[0, 0], [10, 10]], None, [1.0], Real(0.5)),
    ([[0, 0], [10, 10]], None, [1.0], Float(-0.5)),
    ([[1.5, 2], [3, 4]], None, [1.0], 0.5),
    ([[0, 0]], [1.0], [1.0], "x"),
    ((), [], [1.0], -1.0),
    ([[0, 0]], (1.0,), [1.0], 0.0),
    ([[0, 0]], [1], [1.0], 0.5),
    ([], [], [-1.0], 0.5),
    ([], [], [1.0], -0.5),
    ([[0, 0], [5, 5]], [1.0, 0.0], ["x"], 0.5),
    ([[0, 0], [5, 5]], [1.0, 2.0**-127], [1.0], 0.5),
    ([[0, 0], [5, 5]], [1.0, math.inf], [1.0], 0.5),
    ([[0, 0], [5, 5]], [math.nan, 1.0], [1.0], math.nan),
    ([[0, 0], [2**30, 0]], [1.0, 1.0], [-1.0], 1000.0),
    ([[0, 0], [500, 1000], [1000, 0]], [1e8, 1.0, 1e8], [-1.0], 1e-3),
    ([[0, 0], [500, 1000], [1000, 0]], [1e8, 1.0, 1e8], ["x"], 1e-3),
    ([[0, 0], [500, 1000], [1000, 0]], [1e8, 1.0, 1e8], [1.0], 1e-3),
    ([[0, 0], [500, 1000], [1000, 0]], [1e8, 1.0, 1e8], [], 1e-3),
]


@pytest.mark.parametrize("points, weights, lengths, tolerance", REFUSALS)
def test_refusals_in_order(points, weights, lengths, tolerance):
    if weights is None:
        calls = [(bezier_curve_length, (points, tolerance), None),
                 (bezier_curve_length_parameters, (points, lengths, tolerance),
                  lengths)]
    else:
        calls = [(rational_bezier_curve_length, (points, weights, tolerance),
                  None),
                 (rational_bezier_curve_length_parameters,
                  (points, weights, lengths, tolerance), lengths)]
    for call, args, given_lengths in calls:
        got = outcome(call, *args)
        try:
            converted = parser_double(tolerance)
        except (TypeError, OverflowError) as error:
            assert got == (type(error), str(error))
            continue
        expected = model_outcome(points, converted, weights, given_lengths)
        if expected[0] == "value":
            assert got[0] == "value"
        elif expected[1] is None:
            assert got[0] == expected[0]
        else:
            assert got == expected


@pytest.mark.parametrize("call, count", [
    (bezier_curve_length, 2), (rational_bezier_curve_length, 3),
    (bezier_curve_length_parameters, 3),
    (rational_bezier_curve_length_parameters, 4)])
@pytest.mark.parametrize("given", [0, 1, 5])
def test_wrong_counts_and_keywords(call, count, given):
    args = [[[0, 0], [1, 1]], [1.0, 1.0], [0.5], 0.5, 1][:given]
    with pytest.raises(TypeError) as caught:
        call(*args)
    assert str(caught.value) == \
        "function takes exactly %d arguments (%d given)" % (count, given)
    with pytest.raises(TypeError) as caught:
        call([[0, 0], [1, 1]], tolerance=0.5)
    assert str(caught.value) == \
        "%s() takes no keyword arguments" % call.__name__


def test_beyond_the_length_names_the_first_in_index_order():
    points = [[0, 0], [1000, 0]]
    with pytest.raises(ValueError) as caught:
        bezier_curve_length_parameters(points, [2000.0, 5.0, 1500.0], 0.5)
    assert str(caught.value) == \
        "length 2000.0 at index 0 is beyond the curve's length 1000.0"


def test_the_estimate_refuses_at_once_and_the_floor_before_it():
    points, weights = [[0, 0], [500, 1000], [1000, 0]], [1e8, 1.0, 1e8]
    with pytest.raises(ValueError, match="more than 2\\*\\*20 pieces to "
                       "measure this curve, by an estimate of"):
        rational_bezier_curve_length(points, weights, 1e-3)
    with pytest.raises(ValueError, match="below 2\\*\\*-20 of the largest "
                       "coordinate magnitude 1000.0$"):
        rational_bezier_curve_length(points, weights, 1e-4)


def test_a_polynomial_curve_is_never_refused_from_two_to_the_minus_fourteen():
    # Twenty points zigzagging over the whole range of magnitudes that
    # single precision holds exactly, at the tolerance the argument proves:
    # measured, and every length resolved.
    for scale in (1, 2**40):
        points = [[(k * 997 % 20) * scale, ((-1) ** k) * 2**24 * scale // 3]
                  for k in range(20)]
        tolerance = 2.0**-14 * magnitude(reference.converted_points(points))
        total = bezier_curve_length(points, tolerance)
        lengths = [total * k / 7 for k in range(8)]
        ts = bezier_curve_length_parameters(points, lengths, tolerance)
        if scale == 1:
            check_parameters(points, None, lengths, ts, tolerance)


def test_pieces_finer_than_the_parameters_are_refused():
    # A rational curve turning within a few parameter steps near t = 1: the
    # walk cannot split its pieces there.
    points = [[0, 0], [1000, 1000], [2000, 0]]
    with pytest.raises(ValueError, match="shorter than single-precision "
                       "parameters resolve, near t = 0.99"):
        rational_bezier_curve_length(points, [1e12, 1e6, 1.0], 0.1)
    # Mirrored, the turn is near t = 0, where the parameters are dense.
    value = rational_bezier_curve_length(points, [1.0, 1e6, 1e12], 0.1)
    assert abs(value - exact(points, [1.0, 1e6, 1e12]).length(scale=1)) <= 0.1


# The same bits on every platform: lengths and parameters through each way
# the module finds them (bracket and quadrature pieces, models, parts and
# the search, both curves), as float.hex. Every decision uses + - * / and
# square roots alone, so CI's architectures must agree to the bit; the
# values are checked against the exact curve as well. A change of the
# algorithm that changes them is made again here, deliberately.
SAME_BITS = [
    ("S cubic", [[0, 0], [300, 900], [700, -900], [1000, 0]], None,
     2.0**-14 * 1000, "0x1.793b877523b75p+10",
     "0x1.7946580000000p-22 0x1.709ad40000000p-13 0x1.9794e20000000p-4 "
     "0x1.2742f40000000p-2 0x1.becafe0000000p-2 0x1.209a820000000p-1 "
     "0x1.6c5e860000000p-1 0x1.cd0d640000000p-1"),
    ("S cubic", [[0, 0], [300, 900], [700, -900], [1000, 0]], None,
     2.0**-20 * 1000, "0x1.793b875807950p+10",
     "0x1.7946580000000p-22 0x1.709ad40000000p-13 0x1.9794e20000000p-4 "
     "0x1.2742f40000000p-2 0x1.becafe0000000p-2 0x1.209a820000000p-1 "
     "0x1.6c5e860000000p-1 0x1.cd0d640000000p-1"),
    ("cusp", [[0, 0], [1000, 1000], [0, 1000], [1000, 0]], None,
     2.0**-17 * 1000, "0x1.c91b56af39a9fp+10",
     "0x1.fa2abc0000000p-23 0x1.ee64100000000p-14 0x1.17c3280000000p-4 "
     "0x1.416f3e0000000p-3 0x1.2e91300000000p-2 0x1.68b7680000000p-1 "
     "0x1.afa4300000000p-1 0x1.dd079c0000000p-1"),
    ("near cusp", [[0, 0], [1000, 1000], [1, 1000], [1000, 0]], None,
     2.0**-20 * 1000, "0x1.c913285a037dep+10",
     "0x1.fa2abc0000000p-23 0x1.ee640e0000000p-14 0x1.17bae00000000p-4 "
     "0x1.415f740000000p-3 0x1.2e734c0000000p-2 0x1.68a2120000000p-1 "
     "0x1.af9aaa0000000p-1 0x1.dd03a80000000p-1"),
    ("turning back", [[0, 0], [1000, 0], [-400, 0], [300, 0]], None,
     2.0**-18 * 1000, "0x1.ad6088a28a103p+9",
     "0x1.65ea0a0000000p-22 0x1.5daa4e0000000p-13 0x1.77052a0000000p-5 "
     "0x1.b986b00000000p-4 0x1.ef18960000000p-3 0x1.02c9ec0000000p-1 "
     "0x1.53a8b20000000p-1 0x1.da217a0000000p-1"),
    ("twenty points", TWENTY, None, 2.0**-14 * 1014, "0x1.9c0353c081a4cp+10",
     "0x1.71306e0000000p-21 0x1.6b9f500000000p-12 0x1.4d8a040000000p-2 "
     "0x1.523d440000000p-1 0x1.de37b60000000p-1 0x1.f007c00000000p-1 "
     "0x1.f782200000000p-1 0x1.fc5f060000000p-1"),
    ("seven points", SEVEN, None, 2.0**-20 * 900, "0x1.05badad693ef6p+11",
     "0x1.a2e83a0000000p-23 0x1.9959de0000000p-14 0x1.a67c220000000p-4 "
     "0x1.0911940000000p-2 0x1.ab33ca0000000p-2 0x1.2a661c0000000p-1 "
     "0x1.7b77360000000p-1 0x1.cb307c0000000p-1"),
    ("quarter circle", [[1000, 0], [1000, 1000], [0, 1000]], [1.0, HALF, 1.0],
     2.0**-14 * 1000, "0x1.88b3484c46159p+10",
     "0x0.0p+0 0x1.8000000000000p-12 0x1.37c0000000000p-3 "
     "0x1.2e00000000000p-2 0x1.ba90000000000p-2 0x1.22b8000000000p-1 "
     "0x1.6900000000000p-1 0x1.b210000000000p-1"),
    ("rational cubic", [[0, 0], [300, 900], [700, -900], [1000, 0]],
     [2.0, 0.5, 3.0, 1.0], 2.0**-16 * 1000, "0x1.a42958c8e2788p+10",
     "0x0.0p+0 0x1.7000000000000p-11 0x1.b578000000000p-3 "
     "0x1.4be8000000000p-2 0x1.c618000000000p-2 0x1.4bc8000000000p-1 "
     "0x1.c954000000000p-1 0x1.ed49000000000p-1"),
]


@pytest.mark.parametrize("name, points, weights, tolerance, length, ts",
                         SAME_BITS, ids=["%s, %g" % (c[0], c[3])
                                         for c in SAME_BITS])
def test_the_same_bits_on_every_platform(name, points, weights, tolerance,
                                         length, ts):
    total = length_of(points, weights, tolerance)
    lengths = [1e-3, 0.5] + [total * k / 7 for k in range(1, 7)]
    got = parameters_of(points, weights, lengths, tolerance)
    assert (total.hex(), " ".join(t.hex() for t in got)) == (length, ts)
    assert abs(total - exact(points, weights).length(scale=tolerance)) \
        <= tolerance
    if not EMULATED:
        check_parameters(points, weights, lengths, got, tolerance)


def sweep_digest():
    """The lengths and some parameters of seven curves at 57 tolerances,
    from 2**-6 to 2**-20 of M, as one digest of their float.hex."""
    import hashlib

    digest = hashlib.sha256()
    curves = [c for c in CURVES if c[0] in (
        "S cubic", "cusp", "near cusp", "seven points", "twenty points",
        "quarter circle", "rational cubic")]
    for _, points, weights in curves:
        for e in range(24, 81):
            tolerance = 2.0**(-e / 4) * magnitude(points)
            total = length_of(points, weights, tolerance)
            lengths = [total * k / 5 for k in range(6)] + [0.01, total * 0.999]
            try:
                ts = parameters_of(points, weights, lengths, tolerance)
            except ValueError as error:
                ts = [str(error)]
            digest.update(" ".join([total.hex()] + [
                t.hex() if isinstance(t, float) else t for t in ts]).encode())
    return digest.hexdigest()


def test_the_same_bits_across_tolerances():
    # The table above, over many more decisions: a digest, which any change
    # of a bound, a model or a search moves.
    assert sweep_digest() == \
        "cc5a1c8c1401f88f956652eb825fec239abe74b7fb6aba113da11d6ee8e88362"
