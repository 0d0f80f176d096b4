"""bezier_curve_points_into and rational_bezier_curve_points_into: the points
of the list form, bit for bit, written as x0, y0, x1, y1, ... into a caller's
buffer of C floats or doubles; every check is made before the first item is
written, so a call that fails leaves out as it was."""

import ctypes
import math
import struct
import sys
import tracemalloc
import warnings
from array import array

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from Arcwright import GraphicsError, bezier_curve_points
from Arcwright import bezier_curve_points_into, rational_bezier_curve_points
from Arcwright import rational_bezier_curve_points_into
from reference import same_points
from conftest import EMULATED
from strategies import GOOD_POINTS, PARAMETERS, POINTS, WEIGHTS
from test_points import REFUSED, Growing, outcome, refusing_exporters

SIX = [[k, 2 * k + 1] for k in range(6)]
TWENTY = [[37 * k - 300, (-1) ** k * (53 * k + 7)] for k in range(20)]
CURVES = {"one point": [[7, -3]], "closed form": SIX[:3], "sum": SIX,
          "twenty": TWENTY}
LITTLE = sys.byteorder == "little"


def forms(points):
    """(into, list form, the arguments between ts and out) of both curves."""
    weights = [0.5 + k % 3 for k in range(len(points))]
    return [(bezier_curve_points_into, bezier_curve_points, (points,)),
            (rational_bezier_curve_points_into, rational_bezier_curve_points,
             (points, weights))]


def items(out):
    """The items of out as Python floats, in memory order."""
    raw = memoryview(out).cast("B")
    return raw.cast("f" if memoryview(out).itemsize == 4 else "d").tolist()


def as_points(flat):
    return [flat[k:k + 2] for k in range(0, len(flat), 2)]


def numpy():
    return pytest.importorskip("numpy")


def np_array(values, dtype):
    np = numpy()
    with np.errstate(over="ignore"):
        return np.array(values, dtype=dtype)


VALUES = [0.0, 0.25, 0.5, 1.0, -0.0, 0.1, 2.5, -1.5, 1e-30, 3e38, math.inf,
          -math.inf, math.nan, 0.9999999, 2.0**-149]

# name: a factory for ts, so that a generator is fresh for each call.
TS = {
    "list": lambda: list(VALUES),
    "tuple": lambda: tuple(VALUES),
    "range": lambda: range(-3, 4),
    "generator": lambda: (v for v in VALUES),
    "ints and bools": lambda: [True, False, 3, -2],
    "array d": lambda: array("d", VALUES),
    "array f": lambda: array("f", VALUES),
    "strided memoryview": lambda: memoryview(array("d", VALUES))[::3],
    "reversed memoryview": lambda: memoryview(array("f", VALUES))[::-1],
    "memoryview of ints": lambda: memoryview(array("i", [1, -2, 3])),
    "bytes": lambda: b"\x00\x01\x02",
    "empty": lambda: [],
    "numpy float64": lambda: np_array(VALUES, "float64"),
    "numpy float32 reversed": lambda: np_array(VALUES, "float32")[::-1],
    "numpy float64 strided": lambda: np_array(VALUES, "float64")[1::2],
    "numpy float16": lambda: np_array(VALUES, "float16"),
    "numpy broadcast": lambda: numpy().broadcast_to(numpy().float64(0.3), (9,)),
}

# name: a factory of out for a count of parameters.
OUTS = {
    "array f": lambda n: array("f", [0.0] * 2 * n),
    "array d": lambda n: array("d", [0.0] * 2 * n),
    "bytearray cast f": lambda n: memoryview(bytearray(8 * n)).cast("f"),
    "bytearray cast d (n, 2)":
        lambda n: memoryview(bytearray(16 * n)).cast("d", (n, 2)),
    "ctypes floats": lambda n: (ctypes.c_float * (2 * n))(),
    "numpy float32 (2n,)": lambda n: np_array([0.0] * 2 * n, "float32"),
    "numpy float32 (n, 2)":
        lambda n: np_array([0.0] * 2 * n, "float32").reshape(n, 2),
    "numpy float64 (n, 2)":
        lambda n: np_array([0.0] * 2 * n, "float64").reshape(n, 2),
    "numpy float64 (2, n)":
        lambda n: np_array([0.0] * 2 * n, "float64").reshape(2, n),
}


# Three parameters of each kind a refusal must stop: iterated, and read in
# place.
THREE = {
    "list": lambda: [0.0, 0.5, 1.0],
    "generator": lambda: (t for t in (0.0, 0.5, 1.0)),
    "array d": lambda: array("d", [0.0, 0.5, 1.0]),
    "reversed memoryview f": lambda: memoryview(array("f", [1.0, 0.5, 0.0]))[::-1],
}


def check_against_list_form(into, listed, curve, make_ts, out):
    expected = listed(make_ts(), *curve)
    assert into(make_ts(), *curve, out) is out
    assert same_points(as_points(items(out)), expected)


@pytest.mark.parametrize("ts", sorted(TS))
@pytest.mark.parametrize("curve", sorted(CURVES))
@pytest.mark.parametrize("out", ["array f", "array d"])
def test_every_kind_of_ts(ts, curve, out):
    count = len(list(TS[ts]()))
    for into, listed, args in forms(CURVES[curve]):
        check_against_list_form(into, listed, args, TS[ts], OUTS[out](count))


@pytest.mark.parametrize("out", sorted(OUTS))
def test_every_kind_of_out(out):
    for curve in CURVES.values():
        for into, listed, args in forms(curve):
            check_against_list_form(into, listed, args, TS["list"],
                                    OUTS[out](len(VALUES)))


def test_a_million_parameters_with_memory_that_does_not_grow():
    # A tenth of it under emulation: the same bounds, a twentieth the speed.
    count = 10**5 if EMULATED else 10**6
    ts = array("d", [k / count for k in range(count)])
    out = array("f", bytes(8 * count))
    # An iterable's parameters are converted first, 4 bytes each.
    listed = ts.tolist()
    peaks = []
    for parameters in (ts, listed):
        tracemalloc.start()
        try:
            bezier_curve_points_into(parameters, TWENTY, out)
            peaks.append(tracemalloc.get_traced_memory()[1])
        finally:
            tracemalloc.stop()
    assert peaks[0] < 4096, peaks
    assert 4 * count <= peaks[1] < 4 * count + 65536, peaks
    for k in (0, 1, 4321, count - 1):
        assert same_points([out[2 * k:2 * k + 2]],
                           bezier_curve_points([ts[k]], TWENTY))


@pytest.mark.parametrize(
    "make_out, error, message",
    [
        (lambda: [0.0] * 6, TypeError,
         "argument 'out' must be a writable buffer of C floats or doubles, "
         "not list"),
        (lambda: None, TypeError, "must be a writable buffer of C floats or "
         "doubles, not NoneType"),
        (lambda: bytes(24), TypeError,
         "argument 'out' must be a writable buffer, not a read-only bytes"),
        (lambda: memoryview(array("f", [0.0] * 6)).toreadonly(), TypeError,
         "must be a writable buffer, not a read-only memoryview"),
        (lambda: array("i", [0] * 6), TypeError,
         "argument 'out' must hold C floats ('f') or C doubles ('d') in the "
         "machine's byte order, not items of format 'i'"),
        (lambda: bytearray(24), TypeError, "not items of format 'B'"),
        (lambda: memoryview(bytearray(24)).cast("q")[:3], TypeError,
         "not items of format 'q'"),
        (lambda: np_array([0] * 6, "float16"), TypeError,
         "not items of format 'e'"),
        (lambda: np_array([0] * 6, ">f4" if LITTLE else "<f4"), TypeError,
         "not items of format '%sf'" % (">" if LITTLE else "<")),
        (lambda: memoryview(array("f", [0.0] * 12))[::2], ValueError,
         "argument 'out' must be C-contiguous, not a buffer with strides (8,)"),
        (lambda: np_array([[0] * 4] * 3, "float32")[:, :2], ValueError,
         "must be C-contiguous, not a buffer with strides (16, 4)"),
        (lambda: np_array([[0] * 3] * 2, "float64").T, ValueError,
         "must be C-contiguous, not a buffer with strides (8, 24)"),
        (lambda: array("f", [0.0] * 5), ValueError,
         "argument 'out' must hold 2 items (x and y) for each of 3 "
         "parameters, not 5 items"),
        (lambda: array("d", [0.0] * 8), ValueError,
         "for each of 3 parameters, not 8 items"),
        (lambda: np_array(0.0, "float32"), ValueError,
         "for each of 3 parameters, not 1 items"),
    ],
)
@pytest.mark.parametrize("ts", sorted(THREE))
def test_out_refused_and_untouched(make_out, error, message, ts):
    # A list's iteration happens to stop at a pending error; a buffer of
    # parameters is read with nothing that would: a refusal must end the
    # call by itself.
    for into, _, args in forms(SIX):
        out = make_out()
        before = bytes(memoryview(out).tobytes()) if out is not None and \
            not isinstance(out, list) else None
        with pytest.raises(error) as caught:
            into(THREE[ts](), *args, out)
        assert str(caught.value).startswith(into.__name__ + "() argument "
                                            "'out' must ")
        assert message in str(caught.value)
        if before is not None:
            assert memoryview(out).tobytes() == before


def test_read_only_numpy_array():
    out = np_array([1.0] * 4, "float32")
    out.flags.writeable = False
    with pytest.raises(TypeError, match="not a read-only numpy.ndarray"):
        bezier_curve_points_into([0.5, 1.0], SIX, out)


@pytest.mark.parametrize("ts", sorted(THREE))
def test_an_indirect_buffer(ts):
    testbuffer = pytest.importorskip("_testbuffer")
    for into, _, args in forms(SIX):
        out = testbuffer.ndarray([0.0] * 6, shape=[6], format="f",
                                 flags=testbuffer.ND_WRITABLE |
                                 testbuffer.ND_PIL)
        with pytest.raises(ValueError, match="not an indirect buffer"):
            into(THREE[ts](), *args, out)
        assert out.tolist() == [0.0] * 6


@pytest.mark.parametrize("ts", sorted(THREE))
def test_an_exporter_that_refuses_passes_its_error_on(ts):
    released = memoryview(array("f", [0.0] * 6))
    released.release()
    for into, _, args in forms(SIX):
        with pytest.raises(ValueError, match="released memoryview"):
            into(THREE[ts](), *args, released)


def test_iterated_buffers_of_parameters():
    # A buffer that refuses the export with BufferError, and one whose bytes
    # are not parameters (its export released before it is iterated, so
    # that the conversions may grow it), both iterated as the list form
    # iterates them.
    for into, listed, args in forms(SIX):
        for ts in refusing_exporters():
            out = array("f", [0.0] * 2 * len(REFUSED))
            assert into(ts, *args, out) is out
            assert same_points(as_points(list(out)), listed(REFUSED, *args))
        ts = Growing(b"ab")
        out = array("f", [0.0] * 4)
        assert into(ts, *args, out) is out
        assert same_points(as_points(list(out)), listed([0.5, 0.5], *args))
        assert ts == b"abgrowngrown"


@pytest.mark.parametrize("code", ["d", "f"])
def test_indirect_parameters_are_iterated(code):
    # A buffer with suboffsets holds pointers where a direct one holds its
    # items: it is iterated, and gives the values it holds.
    testbuffer = pytest.importorskip("_testbuffer")
    values = [0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0] * 3
    for curve in CURVES.values():
        for into, listed, args in forms(curve):
            ts = testbuffer.ndarray(values, shape=[len(values)], format=code,
                                    flags=testbuffer.ND_PIL)
            expected = listed(array(code, values).tolist(), *args)
            assert same_points(listed(ts, *args), expected)
            out = array("d", [7.0] * 2 * len(values))
            assert into(ts, *args, out) is out
            assert same_points(as_points(list(out)), expected)


class Failing:
    def __float__(self):
        raise KeyError("parameter")


def raising_part_way():
    yield 0.5
    yield 0.25
    raise KeyError("part-way")


BAD_OUT = bytes(16)


# Each row: ts, control points (None: good ones), out, the error. What is
# wrong comes in every combination, and the first in the order (control
# points, out's kind, the parameters, the item count) decides.
@pytest.mark.parametrize(
    "ts, points, make_out, expected",
    [
        (5, [(0, 0), [1, 1]], lambda: BAD_OUT, GraphicsError),
        (5, [[0, "a"], [1, 1]], lambda: BAD_OUT, GraphicsError),
        (5, [[0, 2**64], [1, 1]], lambda: BAD_OUT, OverflowError),
        (5, None, lambda: BAD_OUT, "read-only"),
        (5, None, lambda: [], "not list"),
        (5, None, lambda: array("f", [0.0] * 3), "'int' object is not iterable"),
        ([0.5, "x"], None, lambda: array("f", [0.0] * 3),
         "must be real number, not str"),
        (raising_part_way, None, lambda: array("f"), "part-way"),
        ([0.5, Failing()], None, lambda: array("d", [1.0] * 4), "parameter"),
        ([10**400], None, lambda: array("f", [0.0] * 2),
         "int too large to convert to float"),
        (lambda: memoryview(bytes(8)).cast("B", (2, 4)), None,
         lambda: array("f", [0.0] * 4), NotImplementedError),
        ([0.5, 0.5], None, lambda: array("f", [0.0] * 3), "not 3 items"),
        (lambda: array("d", [0.5] * 3), None, lambda: array("d", [9.0] * 4),
         "not 4 items"),
    ],
)
def test_errors_in_order_and_out_untouched(ts, points, make_out, expected):
    for into, listed, args in forms(points or SIX):
        if points is not None and into is rational_bezier_curve_points_into:
            args = (points, [1.0] * len(points))
        out = make_out()
        before = memoryview(out).tobytes() if out is not BAD_OUT and \
            not isinstance(out, list) else None
        got = outcome(into, ts() if callable(ts) else ts, *args, out)
        if expected in (GraphicsError, OverflowError):
            # What the list form raises for the same curve.
            assert got == outcome(listed, [], *args)
        elif isinstance(expected, type):
            assert got[0] is expected
        else:
            assert got[0] != "points" and expected in got[1], got
        if before is not None:
            assert memoryview(out).tobytes() == before


@pytest.mark.parametrize("ts", [[], [0.5], 5])
def test_weights_are_checked_first(ts):
    for points, weights in [([[0, 0]], [1]), ([[0, 0]], []),
                            ([[0, 0]], ()), ([(0, 0)], [1.0])]:
        single = outcome(rational_bezier_curve_points, [], points, weights)
        assert outcome(rational_bezier_curve_points_into, ts, points, weights,
                       bytes(4)) == single


def test_empty_lists_and_no_parameters():
    out = array("f", [0.0] * 4)
    rational_bezier_curve_points_into([0.5, 0.0], [], [], out)
    assert all(math.isnan(v) for v in out)
    empty = array("f")
    assert bezier_curve_points_into([], SIX, empty) is empty


@pytest.mark.parametrize("name", ["prefix", "whole, strided", "tail"])
@pytest.mark.parametrize("code", ["f", "d"])
def test_out_that_shares_memory_with_ts(name, code):
    # Several blocks of parameters, so that one block's points land where a
    # later block's parameters are.
    values = [k / 37 for k in range(37)] + [0.0, 1.0, math.nan]
    n = len(values)
    for into, listed, args in forms(TWENTY):
        storage = array(code, [0.0] * 2 * n)
        view = memoryview(storage)
        if name == "prefix":
            view[:n] = array(code, values)
            ts = view[:n]
        elif name == "whole, strided":
            view[1::2] = array(code, values[::-1])
            ts = view[::-2]
        else:
            view[n:] = array(code, values)
            ts = view[n:]
        assert into(ts, *args, storage) is storage
        assert same_points(as_points(list(storage)), listed(values, *args))


@pytest.mark.parametrize("code", ["f", "d"])
@pytest.mark.parametrize("step", [1, -1, 2])
def test_out_overlapping_ts_at_every_offset(code, step):
    # out fixed in the middle of the storage, ts a window of it moved item by
    # item from wholly before out to wholly after it, forwards, backwards and
    # strided: the points are those a separate out gets.
    n = 20
    span = abs(step) * (n - 1) + 1
    values = array(code, [k / (n - 1) for k in range(n)])
    for into, listed, args in forms(SIX[:4]):
        expected = listed(values.tolist(), *args)
        for offset in range(span + 2 * n + 1):
            view = memoryview(array(code, [0.0] * (2 * span + 2 * n)))
            ts = view[offset:offset + span][::step]
            ts[:] = values
            out = view[span:span + 2 * n]
            assert into(ts, *args, out) is out
            assert same_points(as_points(out.tolist()), expected), offset


def test_out_that_shares_memory_with_numpy_ts():
    np = numpy()
    base = np.linspace(-0.5, 1.5, 40)
    expected = bezier_curve_points(base[10:30].copy(), SIX)
    bezier_curve_points_into(base[10:30], SIX, base)
    assert same_points(as_points(base.tolist()), expected)


# The list form meets the model on the full profile's examples; these only
# need to see that sampling into a buffer, blocks of lanes and all, gives
# what it gives.
EQUIVALENCE = settings(max_examples=min(settings.default.max_examples, 300))


@EQUIVALENCE
@given(st.lists(PARAMETERS, max_size=40), st.lists(POINTS, max_size=22))
def test_against_the_list_form(ts, points):
    for code in ("f", "d"):
        out = array(code, [7.0] * 2 * len(ts))
        listed = outcome(bezier_curve_points, ts, points)
        got = outcome(bezier_curve_points_into, ts, points, out)
        if listed[0] == "points":
            assert got[0] == "points"
            assert same_points(as_points(list(out)), listed[1])
        else:
            assert got == listed and list(out) == [7.0] * 2 * len(ts)


@EQUIVALENCE
@given(st.lists(PARAMETERS, max_size=40),
       st.lists(st.tuples(GOOD_POINTS, WEIGHTS), max_size=21))
def test_rational_against_the_list_form(ts, pairs):
    points, weights = [p for p, _ in pairs], [w for _, w in pairs]
    out = array("f", [7.0] * 2 * len(ts))
    listed = outcome(rational_bezier_curve_points, ts, points, weights)
    got = outcome(rational_bezier_curve_points_into, ts, points, weights, out)
    if listed[0] == "points":
        assert same_points(as_points(list(out)), listed[1])
    else:
        assert got == listed and list(out) == [7.0] * 2 * len(ts)


@pytest.mark.parametrize("count", range(1, 21))
@settings(max_examples=min(settings.default.max_examples, 4 if EMULATED else 12))
@given(st.data())
def test_every_size_against_the_list_form(count, data):
    # Valid curves of each size, so that every closed form and Bernstein sum
    # of the buffer path, for every kind of parameters, meets the list form.
    points = data.draw(st.lists(GOOD_POINTS, min_size=count, max_size=count))
    weights = data.draw(st.lists(WEIGHTS, min_size=count, max_size=count))
    values = data.draw(st.lists(PARAMETERS, max_size=40))
    for ts in (values, array("d", values), array("f", values)):
        for into, listed, args in [
                (bezier_curve_points_into, bezier_curve_points, (points,)),
                (rational_bezier_curve_points_into,
                 rational_bezier_curve_points, (points, weights))]:
            expected = outcome(listed, ts, *args)
            assert expected[0] == "points"
            for code in ("f", "d"):
                out = array(code, [7.0] * 2 * len(ts))
                assert outcome(into, ts, *args, out)[0] == "points"
                assert same_points(as_points(list(out)), expected[1])


@pytest.mark.parametrize(
    "call, args, expected",
    [(bezier_curve_points_into, (), 3),
     (bezier_curve_points_into, ([0.5], SIX), 3),
     (bezier_curve_points_into, ([0.5], SIX, bytearray(8), 1), 3),
     (rational_bezier_curve_points_into, ([0.5], SIX, bytearray(8)), 4),
     (rational_bezier_curve_points_into, ([0.5], SIX, [1.0] * 6,
                                          bytearray(8), 1), 4)],
)
def test_wrong_counts(call, args, expected):
    with pytest.raises(TypeError) as caught:
        call(*args)
    assert str(caught.value) == "function takes exactly %d arguments (%d " \
        "given)" % (expected, len(args))


def test_each_coordinate_converted_once():
    with pytest.warns(DeprecationWarning) as record:
        out = bezier_curve_points_into([0.0] * 50, [[1.9, 2], [3, 4]],
                                       array("d", [0.0] * 100))
    assert list(out) == [1.0, 2.0] * 50 and len(record) == 1


def test_a_warning_as_error_leaves_out_untouched():
    out = array("f", [3.0] * 4)
    with warnings.catch_warnings():
        warnings.simplefilter("error", DeprecationWarning)
        with pytest.raises(DeprecationWarning):
            bezier_curve_points_into([0.0, 1.0], [[1.9, 2], [3, 4]], out)
    assert list(out) == [3.0] * 4


def test_out_untouched_when_memory_runs_out(run_isolated):
    # Each allocation of the call fails in turn; where the call then fails,
    # nothing has been written, also where it copies parameters that share
    # memory with out.
    pytest.importorskip("_testcapi")
    result = run_isolated("""
        import _testcapi
        from array import array
        from Arcwright import bezier_curve_points_into
        points = [[k, -k] for k in range(8)]
        for shared in (True, False):
            failures = 0
            for start in range(60):
                out = array("d", [k / 20 for k in range(20)] + [7.0] * 20)
                ts = memoryview(out)[:20] if shared else out[:20].tolist()
                before = out.tobytes()
                _testcapi.set_nomemory(start, start + 1)
                try:
                    try:
                        bezier_curve_points_into(ts, points, out)
                    finally:
                        _testcapi.remove_mem_hooks()
                except MemoryError:
                    failures += 1
                    assert out.tobytes() == before, (shared, start)
            assert failures, shared
        print("ok")
        """)
    assert result.returncode == 0, result.stderr[-3000:]
    assert result.stdout.split()[-1:] == ["ok"], result.stdout
