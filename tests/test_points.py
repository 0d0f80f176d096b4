"""bezier_curve_points and rational_bezier_curve_points: one call samples a
curve at many parameters, each point exactly what the single call gives."""

import ctypes
import gc
import math
import pickle
import sys
import warnings
from array import array

import pytest
from hypothesis import given
from hypothesis import strategies as st

from Arcwright import GraphicsError, bezier_curve, bezier_curve_points
from Arcwright import rational_bezier_curve, rational_bezier_curve_points
from reference import CurveError, bezier_points, rational_bezier_points
from reference import same_point, same_points
from strategies import GOOD_POINTS, PARAMETERS, POINTS, WEIGHTS

EDGES = [0.0, -0.0, 1.0, 0.5, 0.25, -1.5, 3.0, 1e-30, 2.0**-149, 1e300,
         math.inf, -math.inf, math.nan, 0.1, 0.9999999]


def outcome(call, *args):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        try:
            return "points", call(*args)
        except GraphicsError as error:
            return GraphicsError, error.args
        except Exception as error:  # noqa: BLE001 - compared by the caller
            return type(error), str(error)


def model_outcome(model, ts, *args):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        try:
            return "points", model([float(t) for t in ts], *args)
        except CurveError as error:
            return GraphicsError, ("\n\nGraphicsError: %s" % error,)


def check(ts, points):
    got = outcome(bezier_curve_points, ts, points)
    expected = model_outcome(bezier_points, ts, points)
    if expected[0] == "points" and got[0] == "points":
        assert same_points(got[1], expected[1]), (ts, points)
    elif expected[0] is GraphicsError:
        assert got == expected
    else:
        # A conversion error of a coordinate: what one call raises.
        assert got == outcome(bezier_curve, 0.5, points)


@pytest.mark.parametrize("count", range(1, 21))
def test_every_size_at_the_edges(count):
    points = [[7 * k - 20, (-1) ** k * (3 * k + 1)] for k in range(count)]
    got = bezier_curve_points(EDGES, points)
    assert same_points(got, [bezier_curve(t, points) for t in EDGES])
    weights = [0.5 + k for k in range(count)]
    got = rational_bezier_curve_points(EDGES, points, weights)
    assert same_points(got, [rational_bezier_curve(t, points, weights)
                             for t in EDGES])


@given(st.lists(PARAMETERS, max_size=12), st.lists(POINTS, max_size=22))
def test_against_model(ts, points):
    check(ts, points)


@given(st.lists(PARAMETERS, max_size=12),
       st.lists(st.tuples(GOOD_POINTS, WEIGHTS), max_size=21))
def test_rational_against_model(ts, pairs):
    points, weights = [p for p, _ in pairs], [w for _, w in pairs]
    got = outcome(rational_bezier_curve_points, ts, points, weights)
    expected = model_outcome(rational_bezier_points, ts, points, weights)
    if expected[0] == "points" and got[0] == "points":
        assert same_points(got[1], expected[1])
    else:
        assert got == outcome(rational_bezier_curve, 0.5, points, weights)


def test_returns_new_lists_in_order():
    points = [[0, 0], [10, 20]]
    got = bezier_curve_points(range(3), points)
    assert got == [[0.0, 0.0], [10.0, 20.0], [20.0, 40.0]]
    assert all(type(point) is list for point in got)
    assert len({id(point) for point in got}) == 3


SIX = [[k, 2 * k + 1] for k in range(6)]


@pytest.mark.parametrize(
    "ts",
    [
        [0.25, 0.5],
        (0.25, 0.5),
        range(-2, 3),
        array("d", [0.25, math.nan, -0.0, 1e300]),
        array("f", [0.25, math.inf, -0.0, 3.4e38]),
        memoryview(array("d", [0.1, 0.2, 0.3, 0.4, 0.5]))[::2],
        memoryview(array("d", [0.1, 0.2, 0.3, 0.4]))[::-1],
        memoryview(array("i", [1, -2, 3])),
        memoryview(array("d", [0.5, 0.75]).tobytes()).cast("d"),
        array("b", [1, 2]),
        b"\x01\x02",
        [True, False, 7],
        {0.5: 1, 0.25: 2},
    ],
    ids=lambda ts: type(ts).__name__ + "/" + getattr(ts, "format", ""),
)
@pytest.mark.parametrize("points", [SIX[:3], SIX, SIX[:1]],
                         ids=["closed form", "sum", "one point"])
def test_every_kind_of_iterable(ts, points):
    # Each point is what the single call gives for that parameter.
    got = bezier_curve_points(ts, points)
    expected = [bezier_curve(float(t), points) for t in ts]
    assert same_points(got, expected)
    got = rational_bezier_curve_points(ts, points, [2.0] * len(points))
    expected = [rational_bezier_curve(float(t), points, [2.0] * len(points))
                for t in ts]
    assert same_points(got, expected)


def test_a_generator():
    got = bezier_curve_points((k / 8 for k in range(9)), SIX)
    assert same_points(got, [bezier_curve(k / 8, SIX) for k in range(9)])


def test_numpy_arrays():
    np = pytest.importorskip("numpy")
    values = [0.0, 0.1, 0.5, 2.0, -0.0, np.inf, np.nan]
    for dtype in (np.float64, np.float32, np.float16):
        ts = np.array(values, dtype=dtype)
        for t_s in (ts, ts[::2], ts[::-1]):
            got = bezier_curve_points(t_s, SIX)
            assert same_points(got, [bezier_curve(float(t), SIX) for t in t_s])
    # Two dimensions iterate rows, which are no numbers.
    with pytest.raises(TypeError):
        bezier_curve_points(np.zeros((2, 2)), SIX)


class PyBuffer(ctypes.Structure):
    # The interpreter's Py_buffer, unchanged since Python 3.0.
    _fields_ = [("buf", ctypes.c_void_p), ("obj", ctypes.c_void_p),
                ("len", ctypes.c_ssize_t), ("itemsize", ctypes.c_ssize_t),
                ("readonly", ctypes.c_int), ("ndim", ctypes.c_int),
                ("format", ctypes.c_char_p),
                ("shape", ctypes.POINTER(ctypes.c_ssize_t)),
                ("strides", ctypes.POINTER(ctypes.c_ssize_t)),
                ("suboffsets", ctypes.c_void_p), ("internal", ctypes.c_void_p)]


memory_view_of = ctypes.pythonapi.PyMemoryView_FromBuffer
memory_view_of.argtypes = [ctypes.POINTER(PyBuffer)]
memory_view_of.restype = ctypes.py_object

C_TYPES = {"d": ctypes.c_double, "f": ctypes.c_float}
OWN_ORDER = "<" if sys.byteorder == "little" else ">"
OTHER_ORDER = ">" if sys.byteorder == "little" else "<"
SPELLINGS = ["", "@", "=", OWN_ORDER]
# Values whose bytes, read in the other order, are other parameters.
VALUES = [0.25, 0.1, 0.75, -0.5, 2.0, 1e-3]


def view_with_format(memory, format):
    """A one-dimensional memoryview of a ctypes array in the machine's own
    order whose format is spelled `format`, as another exporter may spell
    it. A memoryview iterates only the formats 'x' and '@x': with any other
    spelling only a direct read of the buffer gives its values."""
    size = ctypes.sizeof(memory._type_)
    shape = (ctypes.c_ssize_t * 1)(len(memory))
    strides = (ctypes.c_ssize_t * 1)(size)
    spelled = ctypes.create_string_buffer(format.encode("ascii"))
    view = memory_view_of(PyBuffer(
        ctypes.addressof(memory), None, ctypes.sizeof(memory), size, 1, 1,
        ctypes.cast(spelled, ctypes.c_char_p), shape, strides, None, None))
    # The view refers to the memory and the format text without owning them.
    return view, (memory, spelled)


class NotIterable:
    """Exports a buffer through __buffer__ (Python 3.12 on) and refuses to be
    iterated: only a direct read of the buffer gives its values."""

    def __init__(self, view):
        self.view = view

    def __buffer__(self, flags):
        return self.view

    def __iter__(self):
        raise AssertionError("iterated, not read directly")


@pytest.mark.parametrize("code", ["d", "f"])
@pytest.mark.parametrize("spelling", SPELLINGS,
                         ids=lambda spelling: spelling or "no sign")
def test_own_byte_order_is_read_directly(code, spelling):
    memory = (C_TYPES[code] * len(VALUES))(*VALUES)
    view, keep = view_with_format(memory, spelling + code)
    assert view.format == spelling + code
    expected = [bezier_curve(t, SIX) for t in memory]
    exporters = [view]
    if sys.version_info >= (3, 12):
        exporters.append(NotIterable(view))
    for exporter in exporters:
        assert same_points(bezier_curve_points(exporter, SIX), expected)
    weights = [2.0] * len(SIX)
    assert same_points(rational_bezier_curve_points(view, SIX, weights),
                       [rational_bezier_curve(t, SIX, weights) for t in memory])
    del keep


@pytest.mark.parametrize("code", ["d", "f"])
def test_other_byte_order_is_iterated(code):
    # ctypes' array of the swapped type exports its own format: '>d' on a
    # little-endian machine, '<d' on a big-endian one. Its items are right
    # only when it is iterated, not when its bytes are read as native.
    swapped = (C_TYPES[code].__ctype_be__ if sys.byteorder == "little"
               else C_TYPES[code].__ctype_le__)
    memory = (swapped * len(VALUES))(*VALUES)
    assert memoryview(memory).format == OTHER_ORDER + code
    expected = [bezier_curve(float(t), SIX) for t in VALUES]
    assert same_points(bezier_curve_points(memory, SIX), expected)


@pytest.mark.parametrize(
    "ts, error, message",
    [
        (5, TypeError, "'int' object is not iterable"),
        (None, TypeError, "'NoneType' object is not iterable"),
        ([0.5, "x"], TypeError, "must be real number, not str"),
        ([0.5, None], TypeError, "must be real number, not NoneType"),
        ([10**400], OverflowError, "int too large to convert to float"),
        (memoryview(bytes(8)).cast("B", (2, 4)), NotImplementedError, None),
    ],
)
def test_parameter_errors_are_the_interpreters(ts, error, message):
    with pytest.raises(error) as caught:
        bezier_curve_points(ts, SIX)
    if message is not None:
        assert str(caught.value) == message
    # The same message as the single call's conversion of that parameter.
    bad = [t for t in ts if not isinstance(t, float)] if isinstance(ts, list) \
        else None
    if bad:
        with pytest.raises(error) as single:
            bezier_curve(bad[0], SIX)
        assert str(single.value) == str(caught.value)


@pytest.mark.parametrize(
    "points",
    [(), [], [[0, 0]] * 21, [(0, 0), [1, 1]], [[0, "a"], [1, 1]],
     SIX[:5] + [[5]], [[0, 2**64], [1, 1]]],
)
@pytest.mark.parametrize("ts", [[], [0.5], 5])
def test_control_points_are_checked_first(points, ts):
    # Checked before the parameters are looked at: what one call raises,
    # whatever ts is, even empty or not iterable.
    single = outcome(bezier_curve, 0.5, points)
    assert single[0] != "points"
    assert outcome(bezier_curve_points, ts, points) == single


@pytest.mark.parametrize("ts", [[], [0.5], 5])
def test_weights_are_checked_first(ts):
    for points, weights in [([[0, 0]], [1]), ([[0, 0]], []),
                            ([[0, 0]], ()), ([(0, 0)], [1.0])]:
        single = outcome(rational_bezier_curve, 0.5, points, weights)
        assert outcome(rational_bezier_curve_points, ts, points,
                       weights) == single


def test_empty_lists_give_nan_points():
    got = rational_bezier_curve_points([0.5, 0.0], [], [])
    assert all(math.isnan(v) for point in got for v in point) and len(got) == 2
    assert bezier_curve_points([], SIX) == []


@pytest.mark.parametrize(
    "call, args",
    [(bezier_curve_points, ()), (bezier_curve_points, ([0.5],)),
     (bezier_curve_points, ([0.5], SIX, 1)),
     (rational_bezier_curve_points, ([0.5], SIX)),
     (rational_bezier_curve_points, ([0.5], SIX, [1.0] * 6, 1))],
)
def test_wrong_counts(call, args):
    with pytest.raises(TypeError) as caught:
        call(*args)
    assert str(caught.value) == "function takes exactly %d arguments (%d " \
        "given)" % (2 if call is bezier_curve_points else 3, len(args))


def test_each_coordinate_converted_once():
    # A float coordinate warns once per call, not once per parameter.
    with pytest.warns(DeprecationWarning) as record:
        got = bezier_curve_points([0.0] * 50, [[1.9, 2], [3, 4]])
    assert got == [[1.0, 2.0]] * 50 and len(record) == 1
    conversions = []

    class Counting:
        def __index__(self):
            conversions.append(self)
            return 5

    bezier_curve_points(range(100), [[Counting(), 0]] * 7)
    assert len(conversions) == 7


class Failing:
    """A parameter whose conversion fails."""

    def __float__(self):
        raise KeyError("first")


class Recording:
    """A parameter that records its conversion."""

    converted = []

    def __float__(self):
        self.converted.append(self)
        return 0.5


def resumed_generator(resumed):
    yield 0.5
    yield Failing()
    resumed.append(True)
    yield 0.25


@pytest.mark.parametrize("call, curve", [
    (bezier_curve_points, (SIX,)),
    (bezier_curve_points, (SIX[:3],)),
    (rational_bezier_curve_points, (SIX, [1.0] * 6)),
])
def test_the_first_failing_parameter_ends_the_call(call, curve):
    # Its error surfaces; no later parameter is converted, and a generator
    # is not resumed after it.
    Recording.converted.clear()
    with pytest.raises(KeyError, match="first"):
        call([0.5, Failing(), Recording(), 0.25], *curve)
    assert Recording.converted == []
    resumed = []
    with pytest.raises(KeyError, match="first"):
        call(resumed_generator(resumed), *curve)
    assert resumed == []


def test_an_exporter_that_fails_otherwise_than_with_buffer_error():
    # A released pickle buffer refuses its export with ValueError and is no
    # iterable: only a BufferError sends the parameters to iteration.
    released = pickle.PickleBuffer(array("d", [0.5]))
    released.release()
    for call, curve in ((bezier_curve_points, (SIX,)),
                        (rational_bezier_curve_points, (SIX, [1.0] * 6))):
        with pytest.raises(ValueError, match="released PickleBuffer"):
            call(released, *curve)


REFUSED = [0.0, 0.25, 0.5, 1.0]


class Refusing:
    """An exporter (from CPython 3.12 on) that refuses every export with
    BufferError, and a generator's iterable."""

    def __buffer__(self, flags):
        raise BufferError("no export")

    def __iter__(self):
        yield from REFUSED


def refusing_exporters():
    """Exporters of REFUSED that refuse with BufferError, to be iterated:
    one whose iteration runs Python code, and one whose does not."""
    found = [Refusing()]
    try:
        import _testbuffer
    except ImportError:
        return found
    return found + [_testbuffer.ndarray(REFUSED, shape=[4], format="d",
                                        flags=_testbuffer.ND_GETBUF_FAIL)]


def test_an_exporter_that_refuses_with_buffer_error_is_iterated():
    for call, curve in ((bezier_curve_points, (SIX,)),
                        (rational_bezier_curve_points, (SIX, [1.0] * 6))):
        for ts in refusing_exporters():
            assert same_points(call(ts, *curve), call(REFUSED, *curve))


class Growing(bytearray):
    """Bytes whose items, iterated, are parameters that grow the bytes as
    they are converted: refused while an export is held."""

    def __iter__(self):
        owner = self

        class Parameter:
            def __float__(self):
                owner.extend(b"grown")
                return 0.5

        return iter([Parameter(), Parameter()])


def test_an_iterated_buffer_is_not_kept_exported():
    # Its items are not doubles or floats, so it is iterated: the export
    # taken to find that out is released first.
    for call, curve in ((bezier_curve_points, (SIX,)),
                        (rational_bezier_curve_points, (SIX, [1.0] * 6))):
        ts = Growing(b"ab")
        assert same_points(call(ts, *curve), call([0.5, 0.5], *curve))
        assert ts == b"abgrowngrown"


@pytest.mark.skipif(sys.version_info >= (3, 12), reason="from CPython 3.12 "
                    "on, a collection runs between bytecodes only, never "
                    "within a call that runs no Python code")
def test_an_exported_buffer_cannot_be_resized_during_the_call():
    # Every point is a new list, so collections run during the call; each
    # one tries to empty the buffer the call is reading.
    ts = array("d", [k / 3000 for k in range(3000)])
    expected = [bezier_curve(t, SIX) for t in ts]
    attempts = []

    def resize(phase, info):
        if phase == "start":
            try:
                del ts[:]
            except BufferError:
                attempts.append("refused")
            else:
                attempts.append("resized")

    threshold = gc.get_threshold()
    gc.callbacks.append(resize)
    gc.set_threshold(50)
    try:
        got = bezier_curve_points(ts, SIX)
    finally:
        gc.callbacks.remove(resize)
        gc.set_threshold(*threshold)
    assert attempts and set(attempts) == {"refused"}, attempts
    assert same_points(got, expected)


def test_a_generator_that_raises_part_way():
    def parameters():
        yield 0.5
        raise KeyError("part-way")

    with pytest.raises(KeyError, match="part-way"):
        bezier_curve_points(parameters(), SIX)


def test_conversion_that_changes_the_lists_and_the_parameters():
    ts = [0.0, 0.5, 1.0]
    points = [[k, k] for k in range(6)]

    class Clearing:
        def __index__(self):
            # Runs before any parameter is looked at.
            ts.clear()
            points.clear()
            return 1

    points[0] = [Clearing(), 0]
    with pytest.raises(IndexError):
        bezier_curve_points(ts, points)
    ts[:] = [0.0, 1.0]
    points[:] = [[Clearing(), 0], [9, 9]]
    # The closed form has taken every item before the first conversion; the
    # parameters, cleared meanwhile, give no point.
    assert bezier_curve_points(ts, points) == []


def test_parameter_conversion_that_changes_the_lists():
    points = [[0, 0], [10, 20]]

    class Parameter:
        def __float__(self):
            points.clear()
            return 0.5

    # The curve was read before the first parameter: later changes to the
    # lists do not reach it.
    assert bezier_curve_points([Parameter(), 1.0], points) == [[5.0, 10.0],
                                                              [10.0, 20.0]]
