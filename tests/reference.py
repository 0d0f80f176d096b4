"""An independent model of the curve arithmetic, in plain Python.

Every operation is done in double and rounded to single precision at once.
For +, -, * and / of two single-precision values that is exactly the
single-precision operation (double has more than 2 * 24 + 2 bits), so the
model gives the module's results to the bit.
"""

import ctypes
import ctypes.util
import math
import struct
from fractions import Fraction
import operator
import sys
import warnings
from array import array

# The C library's pow, the one the modules call: the universal C runtime on
# Windows, libm elsewhere.
_libm = ctypes.CDLL(
    "ucrtbase" if sys.platform == "win32" else ctypes.util.find_library("m")
)
_libm.pow.restype = ctypes.c_double
_libm.pow.argtypes = [ctypes.c_double, ctypes.c_double]
_single = array("f", [0.0])

MASK64 = 2**64 - 1


def f32(value):
    """Round a double to the nearest single-precision value (C's cast)."""
    _single[0] = value
    return _single[0]


def int_to_f32(value):
    """Round an integer to single precision in one step, ties to even."""
    magnitude = abs(value)
    extra = magnitude.bit_length() - 24
    if extra <= 0:
        return float(value)
    kept, rest = divmod(magnitude, 1 << extra)
    half = 1 << (extra - 1)
    if rest > half or (rest == half and kept & 1):
        kept += 1
    return math.copysign(float(kept << extra), value)


def bits(value):
    """The single-precision bit pattern; every NaN counts as one pattern."""
    if math.isnan(value):
        return "nan"
    return struct.pack("<f", value)


def same_point(a, b):
    return len(a) == len(b) and all(bits(p) == bits(q) for p, q in zip(a, b))


def add(a, b):
    return f32(a + b)


def sub(a, b):
    return f32(a - b)


def mul(a, b):
    return f32(a * b)


def div(a, b):
    """IEEE single-precision division, infinities and NaN included."""
    if b == 0.0:
        if a == 0.0 or math.isnan(a):
            return math.nan
        negative = (math.copysign(1.0, a) < 0) != (math.copysign(1.0, b) < 0)
        return -math.inf if negative else math.inf
    return f32(a / b)


def wrap32(value):
    return (value + 2**31) % 2**32 - 2**31


def factorial(n):
    if n <= 1:
        return 1
    # 66! holds 2**64 (33 + 16 + 8 + 4 + 2 + 1 factors of two), and so does
    # every larger factorial.
    if n >= 66:
        return 0
    return math.factorial(n) % 2**64


def combination(n, k):
    """None where the divisor wraps to zero modulo 2**64."""
    divisor = factorial(wrap32(n - k)) * factorial(k) & MASK64
    if divisor == 0:
        return None
    return factorial(n) // divisor


def bernstein(i, n, t):
    t = f32(t)
    quotient = combination(n, i)
    if quotient is None:
        return None
    s = sub(1.0, t)
    a = _libm.pow(s, float(wrap32(n - i)))
    b = _libm.pow(t, float(i))
    return f32(a * (b * float(quotient)))


class CurveError(Exception):
    """What the model expects the module's GraphicsError to say."""


ORDINALS = ["1st", "2nd", "3rd", "4th", "5th"]


def is_list(value):
    return isinstance(value, list)


def is_number(value):
    """The interpreter's number test: an __index__, __int__ or __float__ of
    its type, or a complex."""
    if value is MISSING:
        return False
    return isinstance(value, complex) or any(
        hasattr(type(value), name) for name in ("__index__", "__int__", "__float__")
    )


def coordinate(value):
    """The single-precision coordinate, converted as CPython 3.8 does."""
    if isinstance(value, int):
        integer = int(value)
    elif hasattr(type(value), "__index__"):
        integer = type(value).__index__(value)
        if not isinstance(integer, int):
            raise TypeError("__index__ returned non-int")
        if type(integer) is not int:
            warnings.warn(
                "__index__ returned non-int (type %s).  The ability to return "
                "an instance of a strict subclass of int is deprecated, and "
                "may be removed in a future version of Python."
                % type(integer).__name__, DeprecationWarning)
    elif hasattr(type(value), "__int__"):
        # __int__ first: when it fails, its error is raised with no warning.
        integer = int(value)
        warnings.warn(
            "an integer is required (got type %s).  Implicit conversion to "
            "integers using __int__ is deprecated, and may be removed in a "
            "future version of Python." % type(value).__name__,
            DeprecationWarning,
        )
    else:
        raise TypeError("an integer is required (got type %s)" % type(value).__name__)
    if not -(2**63) <= integer < 2**63:
        raise OverflowError(integer)
    return int_to_f32(integer)


# The item a control point does not have: not None, which is a coordinate a
# caller can pass (and that fails the number test showing "None").
MISSING = object()


def items(point):
    return [point[k] if k < len(point) else MISSING for k in (0, 1)]


class Unshowable(Exception):
    """A repr failed while a message was composed: the module raises its
    error with no message."""


def show(item):
    if item is MISSING:
        return "<NULL>"
    try:
        return repr(item)
    except Exception as error:  # noqa: BLE001 - any failing __repr__
        raise Unshowable() from error


def bezier(t, points):
    t = f32(t)
    if not is_list(points):
        raise CurveError(
            "control_points argument for bezier curve must be a list, not %s"
            % show(points)
        )
    n = len(points)
    if n > 20:
        raise CurveError(
            "The Bezier Curve Function is no longer accurate after the number"
            " of control points exceeds 20, use the py_bezier_curve() function"
            " instead"
        )
    if n == 0:
        raise CurveError(
            "control_points argument for bezier curve must hold at least one"
            " control point"
        )
    if 2 <= n <= 5:
        return _closed_form(t, points)
    return _bernstein_sum(t, points)


def _closed_form(t, points):
    for k, point in enumerate(points):
        if not is_list(point):
            raise CurveError(
                "%s control point must be a list in the form [x, y], not %s"
                % (ORDINALS[k], show(point))
            )
    pairs = [items(point) for point in points]
    for k, (x, y) in enumerate(pairs):
        if not (is_number(x) and is_number(y)):
            raise CurveError(
                "x & y elements of the %s control point must be integers, "
                "not [%s, %s]" % (ORDINALS[k], show(x), show(y))
            )
    xs, ys = [], []
    for x, y in pairs:
        xs.append(coordinate(x))
        ys.append(coordinate(y))
    weights = closed_form_weights(len(points), t)
    x = add(mul(weights[0], xs[0]), mul(weights[1], xs[1]))
    y = add(mul(weights[0], ys[0]), mul(weights[1], ys[1]))
    for k in range(2, len(points)):
        x = add(x, mul(weights[k], xs[k]))
        y = add(y, mul(weights[k], ys[k]))
    return [x, y]


def closed_form_weights(n, t):
    t2 = mul(t, t)
    t3 = mul(t2, t)
    t4 = mul(t3, t)
    if n == 2:
        return [sub(1.0, t), t]
    if n == 3:
        t2x = mul(t, 2.0)
        return [add(sub(t2, t2x), 1.0), sub(t2x, mul(2.0, t2)), t2]
    if n == 4:
        t3x = mul(t, 3.0)
        return [
            add(sub(sub(mul(3.0, t2), t3), t3x), 1.0),
            add(sub(mul(3.0, t3), mul(6.0, t2)), t3x),
            sub(mul(3.0, t2), mul(3.0, t3)),
            t3,
        ]
    t4x = mul(t, 4.0)
    return [
        add(sub(add(sub(t4, mul(4.0, t3)), mul(6.0, t2)), t4x), 1.0),
        add(sub(sub(mul(12.0, t3), mul(4.0, t4)), mul(12.0, t2)), t4x),
        add(sub(mul(6.0, t4), mul(12.0, t3)), mul(6.0, t2)),
        sub(mul(4.0, t3), mul(4.0, t4)),
        t4,
    ]


def _bernstein_sum(t, points):
    degree = len(points) - 1
    x = y = 0.0
    for i, point in enumerate(points):
        if not is_list(point):
            raise CurveError(
                "each element of control_points must be a list in the form "
                "[x, y], not %s at index %d" % (show(point), i)
            )
        px, py = items(point)
        if not (is_number(px) and is_number(py)):
            raise CurveError(
                "x & y value of control_points must be integers, not "
                "[%s, %s] at index %d" % (show(px), show(py), i)
            )
        w = bernstein(i, degree, t)
        x = add(x, mul(coordinate(px), w))
        y = add(y, mul(coordinate(py), w))
    return [x, y]


def rational_bezier(t, points, weights):
    t = f32(t)
    if not is_list(points):
        raise CurveError(
            "control_points argument for rational bezier curve must be a "
            "list, not %s" % show(points)
        )
    if not is_list(weights):
        raise CurveError(
            "weights argument for rational bezier curve must be a list, "
            "not %s" % show(weights)
        )
    n = len(points)
    if n > 20:
        raise CurveError(
            "The Rational Bezier Curve Function is no longer accurate after "
            "the number of control points exceeds 20, use the "
            "py_rational_bezier_curve() function instead"
        )
    if len(weights) != n:
        raise CurveError(
            "the length of weights must match the length of control_points"
        )
    x = y = total = 0.0
    for i, (point, weight) in enumerate(zip(points, weights)):
        if not is_list(point):
            raise CurveError(
                "each element of control_points must be a list in the form "
                "[x, y], not %s at index %d" % (show(point), i)
            )
        px, py = items(point)
        if not isinstance(weight, float):
            raise CurveError(
                "each element of weights must be an integer, not %s at "
                "index %d" % (show(weight), i)
            )
        if not (is_number(px) and is_number(py)):
            raise CurveError(
                "x & y elements of control_points at index %d must be an "
                "integer, not [%s, %s]" % (i, show(px), show(py))
            )
        a = f32(bernstein(i, n - 1, t) * float(weight))
        x = add(x, mul(coordinate(px), a))
        total = add(total, a)
        y = add(y, mul(coordinate(py), a))
    return [div(x, total), div(y, total)]


def bezier_points(ts, points):
    """bezier_curve_points: the control points are checked (and their
    conversions fail) as for one call, before any parameter is looked at;
    then one point per parameter."""
    bezier(0.0, points)
    return [bezier(t, points) for t in ts]


def rational_bezier_points(ts, points, weights):
    rational_bezier(0.0, points, weights)
    return [rational_bezier(t, points, weights) for t in ts]


def same_points(a, b):
    return len(a) == len(b) and all(same_point(p, q) for p, q in zip(a, b))


# --- the colour types ---

INT32_RANGE = range(-(2**31), 2**31)


def parse_int(value):
    """The parser's "i": an integer by __index__, within 32 bits."""
    integer = operator.index(value)
    if integer not in INT32_RANGE:
        raise OverflowError(integer)
    return integer


def parse_keywords(names, args, kwargs, convert):
    """The interpreter's keyword parser for an all-optional format: too many
    arguments, then each unit in order, then a unit given both by name and by
    position, then a keyword that is no unit."""
    if len(args) + len(kwargs) > len(names):
        raise TypeError("too many arguments")
    values = {}
    for index, name in enumerate(names):
        if index < len(args):
            values[name] = convert(args[index])
        elif name in kwargs:
            values[name] = convert(kwargs[name])
    if any(name in kwargs for name in names[: len(args)]):
        raise TypeError("given by name and position")
    if set(kwargs) - set(names):
        raise TypeError("invalid keyword")
    return values


def channel_text(red, green, blue):
    return "#" + "".join("%02x" % min(max(c, 0), 255) for c in (red, green, blue))


def rgb_record(args, kwargs):
    """(red, green, blue, text) of Colour(...) and ColourRGB(...)."""
    values = parse_keywords(("red", "green", "blue"), args, kwargs, parse_int)
    channels = [values.get(name, 0) for name in ("red", "green", "blue")]
    return tuple(channels) + (channel_text(*channels),)


def cmyk_channel(ink, black):
    ink, black = min(max(ink, 0), 100), min(max(black, 0), 100)
    whole, rest = divmod(255 * (100 - ink) * (100 - black), 10000)
    return whole + (1 if 2 * rest >= 10000 else 0)


def cmyk_record(args, kwargs):
    values = parse_keywords(("c", "m", "y", "k"), args, kwargs, parse_int)
    c, m, y, k = (values.get(name, 0) for name in "cmyk")
    channels = [cmyk_channel(ink, k) for ink in (c, m, y)]
    return tuple(channels) + (channel_text(*channels),)


def hex_digit(code):
    signed = code - 256 if code > 127 else code
    return (signed & 7) + 9 if signed > 57 else signed - 48


class ColourValueError(Exception):
    """What the model expects ColourHex's own ValueError to say."""


def hex_record(args, kwargs):
    values = parse_keywords(("colour",), args, kwargs, lambda value: value)
    if "colour" not in values:
        return (0, 0, 0, "#000000")
    text = values["colour"]
    if not isinstance(text, bytes):
        raise TypeError("expected bytes")
    if len(text) != 7 or 0 in text:
        raise ColourValueError(
            "colour must be 7 bytes, a lead character and six hexadecimal "
            "digits such as b'#ff8000', not %s" % repr(text)[:200])
    channels = [hex_digit(text[k]) * 16 + hex_digit(text[k + 1]) for k in (1, 3, 5)]
    return tuple(channels) + (text.decode("latin-1"),)


# --- polylines within a tolerance ---

TOLERANCE_FLOOR = 2.0**-20
MAX_SEGMENTS = 2**20
FLT_MAX = 3.4028234663852886e38


class PolylineValueError(Exception):
    """What the model expects the polyline functions' ValueError to say."""


def _norm(x, y):
    # The estimate's length, in the operations the module forms it with.
    return math.sqrt(x * x + y * y)


def _second_difference_bound(values):
    degree = len(values) - 1
    largest = 0.0
    for i in range(degree - 1):
        largest = max(largest, abs(values[i] - 2.0 * values[i + 1] + values[i + 2]))
    return float(degree * (degree - 1)) * largest


def segment_estimate(xs, ys, weights, tolerance):
    """The module's own estimate of the segments a tolerance needs: Wang's
    count for the homogeneous numerator, relative to the control point of
    the largest weight (the first of them), over the least weight. The same double operations as the module,
    so the same value."""
    origin = weights.index(max(weights))
    ex = [w * (x - xs[origin]) for x, w in zip(xs, weights)]
    ey = [w * (y - ys[origin]) for y, w in zip(ys, weights)]
    bend = _norm(_second_difference_bound(ex), _second_difference_bound(ey))
    return math.ceil(math.sqrt(bend / (4.0 * tolerance * min(weights))))


def converted_points(points):
    return [(coordinate(p[0]), coordinate(p[1])) for p in points]


def polyline_checks(points, tolerance, weights=None):
    """The checks of the polyline functions after the parser's: the control
    points (and weights) as one call takes them (CurveError or the
    conversion's error), then the tolerance, the weights' range, and what
    the curve cannot honour (PolylineValueError with the module's text).
    The tolerance is the double that the parser's "d" gives."""
    if weights is None:
        bezier(0.0, points)
    else:
        rational_bezier(0.0, points, weights)
    if not (0.0 < tolerance < math.inf):
        raise PolylineValueError(
            "tolerance must be a positive finite number, not %r" % tolerance)
    if weights is not None:
        if not points:
            raise PolylineValueError(
                "a rational curve needs at least one control point to be drawn")
        for index, w in enumerate(weights):
            w = float(w)
            if not (2.0**-126 <= w <= FLT_MAX):
                raise PolylineValueError(
                    "weights must lie between 2**-126 and the largest "
                    "single-precision value to be drawn, not %r at index %d"
                    % (w, index))
    converted = converted_points(points)
    magnitude = max(max(abs(x), abs(y)) for x, y in converted)
    if tolerance < TOLERANCE_FLOOR * magnitude:
        raise PolylineValueError(
            "tolerance %r is below 2**-20 of the largest coordinate magnitude "
            "%r, the rounding of the vertices themselves" % (tolerance,
                                                             magnitude))
    xs, ys = [p[0] for p in converted], [p[1] for p in converted]
    ws = [1.0] * len(xs) if weights is None else [float(w) for w in weights]
    estimate = segment_estimate(xs, ys, ws, tolerance)
    if estimate > MAX_SEGMENTS:
        raise PolylineValueError(
            "tolerance %r needs more than 2**20 segments on this curve, by an "
            "estimate of %r" % (tolerance, float(estimate)))


# Exact arithmetic: every converted coordinate, weight and single-precision
# parameter is a dyadic rational, so Fraction holds each exactly.

def homogeneous(points, weights=None):
    """The exact homogeneous control points (w x, w y, w)."""
    converted = converted_points(points)
    ws = [1] * len(converted) if weights is None else weights
    return [(Fraction(w) * Fraction(x), Fraction(w) * Fraction(y), Fraction(w))
            for (x, y), w in zip(converted, ws)]


def split_exact(controls, s):
    """de Casteljau at s, exactly: the left and the right part."""
    s = Fraction(s)
    level = list(controls)
    left, right = [level[0]], [level[-1]]
    while len(level) > 1:
        level = [tuple((1 - s) * p + s * q for p, q in zip(a, b))
                 for a, b in zip(level, level[1:])]
        left.append(level[0])
        right.append(level[-1])
    return left, right[::-1]


def exact_piece(controls, a, b):
    """The exact control points of the curve on [a, b]."""
    a, b = Fraction(a), Fraction(b)
    rest = controls if a == 0 else split_exact(controls, a)[1]
    if b == 1:
        return rest
    return split_exact(rest, (b - a) / (1 - a))[0]


def exact_point(h):
    return (h[0] / h[2], h[1] / h[2])


def squared_distance_to_segment(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    length2 = dx * dx + dy * dy
    s = 0 if length2 == 0 else ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2
    s = min(max(s, 0), 1)
    ex, ey = p[0] - a[0] - s * dx, p[1] - a[1] - s * dy
    return ex * ex + ey * ey


def piece_within(piece, tolerance, depth_limit=48):
    """Whether every point of the exact piece is within `tolerance` of the
    segment joining its ends: True when proved (Bernstein hulls on
    subintervals, with positive weights), False when a point farther away
    is found (exactly), None when neither is decided by the depth limit."""
    a, b = exact_point(piece[0]), exact_point(piece[-1])
    dx, dy = b[0] - a[0], b[1] - a[1]
    length2 = dx * dx + dy * dy
    tolerance2 = Fraction(tolerance) ** 2
    stack = [(piece, 0)]
    while stack:
        controls, depth = stack.pop()
        vs = [(X - a[0] * W, Y - a[1] * W, W) for X, Y, W in controls]
        if length2 == 0:
            bound = (max(abs(vx) / w for vx, _, w in vs) ** 2
                     + max(abs(vy) / w for _, vy, w in vs) ** 2)
        else:
            across = max(abs(vx * dy - vy * dx) / w for vx, vy, w in vs)
            behind = max(-(vx * dx + vy * dy) / w for vx, vy, w in vs)
            ahead = max((vx * dx + vy * dy) / w - length2 for vx, vy, w in vs)
            beyond = max(0, behind, ahead)
            bound = (across ** 2 + beyond ** 2) / length2
        if bound <= tolerance2:
            continue
        left, right = split_exact(controls, Fraction(1, 2))
        if squared_distance_to_segment(exact_point(left[-1]), a, b) > tolerance2:
            return False
        if depth == depth_limit:
            return None
        stack += [(left, depth + 1), (right, depth + 1)]
    return True


def polyline_within(points, parameters, tolerance, weights=None):
    """piece_within for every piece; the first piece not proved as
    (index, outcome), or None when all are."""
    controls = homogeneous(points, weights)
    for k, (a, b) in enumerate(zip(parameters, parameters[1:])):
        verdict = piece_within(exact_piece(controls, a, b), tolerance)
        if verdict is not True:
            return k, verdict
    return None


# --- the greedy reference for segment counts ---

class GreedyCurve:
    """A curve in double precision, for counting the segments a greedy
    polyline needs: not a proof of anything, a yardstick."""

    def __init__(self, points, weights=None):
        converted = converted_points(points)
        ws = [1.0] * len(converted) if weights is None else \
            [float(w) for w in weights]
        # The largest weight scaled to 1: the same curve, in range. Summed
        # in the Bernstein basis, whose terms are never negative where the
        # weights are not, so that no weight sum cancels to zero.
        top = max(ws)
        n = len(ws) - 1
        self.terms = [(math.comb(n, i) * w / top * x, math.comb(n, i) * w / top * y,
                       math.comb(n, i) * w / top)
                      for i, ((x, y), w) in enumerate(zip(converted, ws))]

    def point(self, t):
        s = 1.0 - t
        n = len(self.terms) - 1
        t_powers = [1.0]
        s_powers = [1.0]
        for _ in range(n):
            t_powers.append(t_powers[-1] * t)
            s_powers.append(s_powers[-1] * s)
        x = y = w = 0.0
        for i, (cx, cy, cw) in enumerate(self.terms):
            basis = t_powers[i] * s_powers[n - i]
            x += cx * basis
            y += cy * basis
            w += cw * basis
        return x / w, y / w

    def deviation(self, a, b, tolerance, samples=24):
        """The largest distance from the curve on [a, b] to the segment
        joining its ends, measured at evenly spaced parameters, more where
        neighbours lie far apart (a curve whose speed varies by orders of
        magnitude), and again around the farthest of them."""
        start, end = self.point(a), self.point(b)
        dx, dy = end[0] - start[0], end[1] - start[1]
        length2 = dx * dx + dy * dy

        def distance(point):
            ex, ey = point[0] - start[0], point[1] - start[1]
            s = 0.0 if length2 == 0 else \
                min(max((ex * dx + ey * dy) / length2, 0.0), 1.0)
            return math.hypot(ex - s * dx, ey - s * dy)

        ts = [a + (b - a) * k / samples for k in range(samples + 1)]
        points = [self.point(t) for t in ts]
        gap = max(math.sqrt(length2), tolerance) / 8
        k = 0
        while k < len(ts) - 1 and len(ts) < 4096:
            (x0, y0), (x1, y1) = points[k], points[k + 1]
            middle = (ts[k] + ts[k + 1]) / 2
            if math.hypot(x1 - x0, y1 - y0) > gap and ts[k] < middle < ts[k + 1]:
                ts.insert(k + 1, middle)
                points.insert(k + 1, self.point(middle))
            else:
                k += 1
        found = [distance(p) for p in points]
        k = found.index(max(found))
        low, high = ts[max(k - 1, 0)], ts[min(k + 1, len(ts) - 1)]
        return max(max(found), max(
            distance(self.point(low + (high - low) * j / samples))
            for j in range(samples + 1)))


def greedy_segment_count(points, tolerance, weights=None):
    """The segments of the greedy polyline: from each breakpoint, the
    longest piece (its end a single-precision parameter, found by search to
    a part in 10**5 of its length) whose largest measured distance from its
    chord is within the tolerance."""
    curve = GreedyCurve(points, weights)
    a, count, length = 0.0, 0, 1.0 / 64
    while a < 1.0:
        count += 1
        if curve.deviation(a, 1.0, tolerance) <= tolerance:
            return count
        # Bracket the end from the last piece's length, then bisect.
        low, high = a, min(1.0, a + length)
        while high < 1.0 and curve.deviation(a, high, tolerance) <= tolerance:
            low, high = high, min(1.0, a + 2 * (high - a))
        while high - low > 1e-5 * (high - a):
            middle = (low + high) / 2
            if curve.deviation(a, middle, tolerance) <= tolerance:
                low = middle
            else:
                high = middle
        end = f32(low)
        if end > low:
            end = struct.unpack("<f", struct.pack(
                "<I", struct.unpack("<I", struct.pack("<f", end))[0] - 1))[0]
        if end <= a:
            end = struct.unpack("<f", struct.pack(
                "<I", struct.unpack("<I", struct.pack("<f", a))[0] + 1))[0]
        length = end - a
        a = end
    return count
