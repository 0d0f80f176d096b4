"""An independent model of the curve arithmetic, in plain Python.

Every operation is done in double and rounded to single precision at once.
For +, -, * and / of two single-precision values that is exactly the
single-precision operation (double has more than 2 * 24 + 2 bits), so the
model gives the module's results to the bit.
"""

import ctypes
import ctypes.util
import decimal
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


def weights_checks(points, weights):
    """The rational functions' checks of a curve the single call took: at
    least one control point, every weight within the drawn range."""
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


def _curve_and_tolerance_checks(points, tolerance, weights):
    """The checks that the polyline and the length functions share: the
    control points (and weights) as one call takes them (CurveError or the
    conversion's error), then the tolerance and the weights' range; the
    converted control points and their largest magnitude."""
    if weights is None:
        bezier(0.0, points)
    else:
        rational_bezier(0.0, points, weights)
    if not (0.0 < tolerance < math.inf):
        raise PolylineValueError(
            "tolerance must be a positive finite number, not %r" % tolerance)
    if weights is not None:
        weights_checks(points, weights)
    converted = converted_points(points)
    return converted, max(max(abs(x), abs(y)) for x, y in converted)


def polyline_checks(points, tolerance, weights=None):
    """The checks of the polyline functions after the parser's: those shared
    with the length functions, then what the curve cannot honour
    (PolylineValueError with the module's text). The tolerance is the
    double that the parser's "d" gives."""
    converted, magnitude = _curve_and_tolerance_checks(points, tolerance,
                                                       weights)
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


# --- boxes and nearest points, in exact arithmetic ---
#
# The exact curve's coordinates, weight and squared distance are polynomials
# in t with rational coefficients (monomial lists of Fractions). Every
# extreme of a coordinate, and every least distance, lies at t = 0, t = 1 or
# a root of a derivative's numerator N; the roots are bracketed by Bernstein
# subdivision with Descartes' rule of signs in integers, so that outside the
# brackets N keeps its sign and the function is monotone there.

def _poly_add(a, b):
    size = max(len(a), len(b))
    return [(a[i] if i < len(a) else 0) + (b[i] if i < len(b) else 0)
            for i in range(size)]


def _poly_scale(a, c):
    return [c * x for x in a]


def _poly_mul(a, b):
    out = [Fraction(0)] * (len(a) + len(b) - 1)
    for i, x in enumerate(a):
        if x:
            for j, y in enumerate(b):
                out[i + j] += x * y
    return out


def _poly_derivative(a):
    return [i * a[i] for i in range(1, len(a))] or [Fraction(0)]


def _poly_value(a, t):
    value = Fraction(0)
    for c in reversed(a):
        value = value * t + c
    return value


def _bernstein_basis_poly(n, i):
    poly = [Fraction(math.comb(n, i))]
    for _ in range(i):
        poly = _poly_mul(poly, [Fraction(0), Fraction(1)])
    for _ in range(n - i):
        poly = _poly_mul(poly, [Fraction(1), Fraction(-1)])
    return poly


def bernstein_poly(coefficients):
    """sum c_i B_i(t) in the monomial basis."""
    n = len(coefficients) - 1
    out = [Fraction(0)]
    for i, c in enumerate(coefficients):
        out = _poly_add(out, _poly_scale(_bernstein_basis_poly(n, i), Fraction(c)))
    return out


def _to_bernstein(a):
    """Monomial to Bernstein coefficients on [0, 1], as integers with the
    same signs (a positive common factor taken out)."""
    d = len(a) - 1
    b = [sum(Fraction(math.comb(k, i), math.comb(d, i)) * a[i]
             for i in range(k + 1)) for k in range(d + 1)]
    scale = 1
    for x in b:
        scale = scale * x.denominator // math.gcd(scale, x.denominator)
    return [int(x * scale) for x in b]


def _halves(b):
    """de Casteljau at 1/2 on integer Bernstein coefficients: both halves,
    each scaled by a positive power of two."""
    d = len(b) - 1
    level = list(b)
    left, right = [level[0] << d], [level[-1] << d]
    for r in range(1, d + 1):
        level = [level[j] + level[j + 1] for j in range(d - r + 1)]
        left.append(level[0] << (d - r))
        right.append(level[-1] << (d - r))
    return left, right[::-1]


def _variations(b):
    signs = [x > 0 for x in b if x != 0]
    return sum(1 for p, q in zip(signs, signs[1:]) if p != q)


def _sign_at(integers, k, level):
    """The sign of the integer polynomial at k / 2**level: homogeneous
    Horner, sum c_i k**i q**(d - i) with q = 2**level."""
    q = 1 << level
    d = len(integers) - 1
    value = integers[d]
    power = 1
    for i in range(d - 1, -1, -1):
        power *= q
        value = value * k + integers[i] * power
    return (value > 0) - (value < 0)


def root_brackets(poly, depth=90):
    """Intervals (a, b) of width at most 2**-depth, a and b dyadic Fractions,
    outside which the polynomial has no root in (0, 1); None when it is
    identically zero."""
    while len(poly) > 1 and poly[-1] == 0:
        poly = poly[:-1]
    if all(c == 0 for c in poly):
        return None
    if len(poly) == 1:
        return []
    scale = 1
    for c in poly:
        scale = scale * Fraction(c).denominator // math.gcd(scale, Fraction(c).denominator)
    integers = [int(Fraction(c) * scale) for c in poly]
    brackets = []
    stack = [(0, 0, _to_bernstein(poly))]
    while stack:
        k, level, b = stack.pop()
        v = _variations(b)
        if v == 0:
            continue
        if level >= depth:
            brackets.append((Fraction(k, 1 << level), Fraction(k + 1, 1 << level)))
            continue
        if v == 1 and b[0] != 0 and b[-1] != 0:
            # One simple root inside: bisect by sign.
            low_sign = (b[0] > 0) - (b[0] < 0)
            while level < depth:
                k, level = 2 * k, level + 1
                middle = _sign_at(integers, k + 1, level)
                if middle == 0:
                    brackets.append((Fraction(k + 1, 1 << level),) * 2)
                    break
                if middle == low_sign:
                    k += 1
            else:
                brackets.append((Fraction(k, 1 << level), Fraction(k + 1, 1 << level)))
            continue
        left, right = _halves(b)
        if left[-1] == 0:
            # A root at the middle itself, which neither half holds inside.
            middle = Fraction(2 * k + 1, 1 << (level + 1))
            brackets.append((middle, middle))
        stack.append((2 * k + 1, level + 1, right))
        stack.append((2 * k, level + 1, left))
    return brackets


def _largest_bernstein(poly):
    """An upper bound of |poly| on [0, 1]: its largest Bernstein
    coefficient's magnitude."""
    d = len(poly) - 1
    return max(abs(sum(Fraction(math.comb(k, i), math.comb(d, i)) * poly[i]
                       for i in range(k + 1))) for k in range(d + 1))


def exact_curve_polys(points, weights=None):
    """The numerators G_x, G_y and the denominator W of the exact curve, as
    monomial polynomials, and the least weight."""
    converted = converted_points(points)
    ws = [Fraction(1)] * len(converted) if weights is None else [Fraction(w) for w in weights]
    gx = bernstein_poly([w * Fraction(x) for (x, _), w in zip(converted, ws)])
    gy = bernstein_poly([w * Fraction(y) for (_, y), w in zip(converted, ws)])
    return gx, gy, bernstein_poly(ws), min(ws)


def _extreme(numerator, weight, least, sign):
    """An enclosure (low, high) of the largest value over [0, 1] of
    sign * numerator / weight."""
    def value(t):
        return sign * _poly_value(numerator, t) / _poly_value(weight, t)

    derivative = _poly_add(_poly_mul(_poly_derivative(numerator), weight),
                           _poly_scale(_poly_mul(numerator, _poly_derivative(weight)), -1))
    ends = max(value(Fraction(0)), value(Fraction(1)))
    slope = _largest_bernstein(derivative) / least ** 2
    # Brackets narrow enough that the slope moves the value by at most
    # 2**-60 of the function's own size.
    size = max([abs(value(Fraction(0))), abs(value(Fraction(1))), Fraction(1)])
    depth = max(60, 60 + (slope / size).numerator.bit_length()
                - (slope / size).denominator.bit_length() + 1)
    brackets = root_brackets(derivative, depth)
    if brackets is None:
        return ends, ends
    low = high = ends
    for a, b in brackets:
        at = value(a)
        low, high = max(low, at), max(high, at + slope * (b - a))
    return low, high


def exact_box(points, weights=None):
    """Enclosures of the exact curve's extremes: ((x_min low, high),
    (y_min ...), (x_max ...), (y_max ...)), each a pair of Fractions."""
    gx, gy, w, least = exact_curve_polys(points, weights)
    x_high = _extreme(gx, w, least, 1)
    y_high = _extreme(gy, w, least, 1)
    x_low = _extreme(gx, w, least, -1)
    y_low = _extreme(gy, w, least, -1)
    return ((-x_low[1], -x_low[0]), (-y_low[1], -y_low[0]), x_high, y_high)


def shifted_extreme(coefficients, weights=None):
    """An enclosure of the largest value over [0, 1] of sum c_i w_i B_i /
    sum w_i B_i, for exact coefficients c_i."""
    ws = [Fraction(1)] * len(coefficients) if weights is None else [Fraction(w) for w in weights]
    numerator = bernstein_poly([Fraction(c) * w for c, w in zip(coefficients, ws)])
    return _extreme(numerator, bernstein_poly(ws), min(ws), 1)


def _sqrt_bounds(q):
    """Fractions a <= sqrt(q) <= b for a Fraction q >= 0, within 2**-64
    relatively."""
    n, d = q.numerator, q.denominator
    shift = 64 + max(0, (d.bit_length() - n.bit_length()) // 2 + 1)
    root = math.isqrt(n * d << (2 * shift))
    return Fraction(root, d << shift), Fraction(root + 1, d << shift)


def squared_distance_polys(points, weights, point):
    gx, gy, w, least = exact_curve_polys(points, weights)
    px, py = Fraction(point[0]), Fraction(point[1])
    ex = _poly_add(gx, _poly_scale(w, -px))
    ey = _poly_add(gy, _poly_scale(w, -py))
    return _poly_add(_poly_mul(ex, ex), _poly_mul(ey, ey)), w, least


def exact_squared_distance(points, weights, point, t):
    top, w, _ = squared_distance_polys(points, weights, point)
    t = Fraction(t)
    return _poly_value(top, t) / _poly_value(w, t) ** 2


def least_distance(points, weights, point):
    """An enclosure (low, high) of the least distance from `point` to the
    exact curve, as Fractions."""
    top, w, least = squared_distance_polys(points, weights, point)
    w2 = _poly_mul(w, w)
    low, high = _extreme(top, w2, least ** 2, -1)
    return _sqrt_bounds(max(-high, Fraction(0)))[0], _sqrt_bounds(-low)[1]


# The single calls' rounding, derived again from their arithmetic: for every
# single-precision t in [0, 1], |call(t) - exact(t)| is at most sum_k R_k
# B_k(t) (the rational call: sum_k R_k w_k B_k(t) / W(t)), with R_k given
# here exactly (without the module's own rounding up and slack).

SINGLE_UNIT = Fraction(1, 2**24)


class _Bound:
    """An intermediate of the closed forms' weights: its exact polynomial in
    t and a polynomial bound of its computed value's error on [0, 1]."""

    def __init__(self, exact, error):
        self.exact, self.error = exact, error


def _magnitude(poly, degree):
    """|poly| on [0, 1], for a polynomial of one sign there."""
    b = [sum(Fraction(math.comb(k, i), math.comb(degree, i)) *
             (poly[i] if i < len(poly) else 0) for i in range(k + 1))
         for k in range(degree + 1)]
    if all(x >= 0 for x in b):
        return poly
    assert all(x <= 0 for x in b), "an intermediate changes sign"
    return _poly_scale(poly, -1)


def _operation(a, b, kind, degree, rounds=True):
    v = SINGLE_UNIT
    if kind == "*":
        exact = _poly_mul(a.exact, b.exact)
        error = _poly_add(_poly_add(_poly_mul(_magnitude(a.exact, degree), b.error),
                                    _poly_mul(_magnitude(b.exact, degree), a.error)),
                          _poly_mul(a.error, b.error))
    else:
        sign = 1 if kind == "+" else -1
        exact = _poly_add(a.exact, _poly_scale(b.exact, sign))
        error = _poly_add(a.error, b.error)
    if rounds:
        error = _poly_add(error, _poly_scale(
            _poly_add(_magnitude(exact, degree), error), v))
    return _Bound(exact, error)


def _closed_form_weight_bounds(count):
    """The weights of closed_form_weights in the module's grouping, products
    by 2 and 4 exact."""
    n = count - 1

    def op(a, b, kind, rounds=True):
        return _operation(a, b, kind, n, rounds)

    def c(value):
        return _Bound([Fraction(value)], [Fraction(0)])

    t = _Bound([Fraction(0), Fraction(1)], [Fraction(0)])
    t2 = op(t, t, "*")
    t3 = op(t2, t, "*")
    t4 = op(t3, t, "*")
    if count == 2:
        return [op(c(1), t, "-"), t]
    if count == 3:
        two_t = op(t, c(2), "*", False)
        return [op(op(t2, two_t, "-"), c(1), "+"),
                op(two_t, op(c(2), t2, "*", False), "-"), t2]
    if count == 4:
        three_t = op(t, c(3), "*")
        return [op(op(op(op(c(3), t2, "*"), t3, "-"), three_t, "-"), c(1), "+"),
                op(op(op(c(3), t3, "*"), op(c(6), t2, "*"), "-"), three_t, "+"),
                op(op(c(3), t2, "*"), op(c(3), t3, "*"), "-"), t3]
    four_t = op(t, c(4), "*", False)
    return [
        op(op(op(op(t4, op(c(4), t3, "*", False), "-"), op(c(6), t2, "*"), "+"),
              four_t, "-"), c(1), "+"),
        op(op(op(op(c(12), t3, "*"), op(c(4), t4, "*", False), "-"),
              op(c(12), t2, "*"), "-"), four_t, "+"),
        op(op(op(c(6), t4, "*"), op(c(12), t3, "*"), "-"), op(c(6), t2, "*"), "+"),
        op(op(c(4), t3, "*", False), op(c(4), t4, "*", False), "-"),
        t4,
    ]


_CLOSED_FORM_ROUNDING = {}


def closed_form_rounding(count):
    """rho[j][k]: the Bernstein coefficients, over |x_j|, of the bound of a
    closed form's rounding (weights, products and sums)."""
    if count not in _CLOSED_FORM_ROUNDING:
        n, v = count - 1, SINGLE_UNIT
        rows = []
        for j, weight in enumerate(_closed_form_weight_bounds(count)):
            basis = _bernstein_basis_poly(n, j)
            assert _poly_add(weight.exact, _poly_scale(basis, -1)) == \
                [0] * len(_poly_add(weight.exact, _poly_scale(basis, -1)))
            sums = n if j <= 1 else n - j + 1
            rho = _poly_add(weight.error, _poly_scale(
                _poly_add(basis, weight.error), v * (1 + sums * (1 + v) ** (n + 1))))
            rho = rho + [Fraction(0)] * (n + 1 - len(rho))
            rows.append([sum(Fraction(math.comb(k, i), math.comb(n, i)) * rho[i]
                             for i in range(k + 1)) for k in range(n + 1)])
        _CLOSED_FORM_ROUNDING[count] = rows
    return _CLOSED_FORM_ROUNDING[count]


def call_rounding(values, weights=None):
    """R_k for one coordinate's converted values (first order in the unit
    and the closed forms' exact running bound; the module adds its rounding
    up). For the rational call only where every weight lies in [2**-60,
    2**60]; elsewhere None."""
    n, v = len(values) - 1, SINGLE_UNIT
    magnitudes = [abs(Fraction(x)) for x in values]
    if weights is not None:
        if not all(2.0**-60 <= w <= 2.0**60 for w in weights):
            return None
        return [(4 * n - 2 * k + 7) * v * magnitudes[k] for k in range(n + 1)]
    if 2 <= len(values) <= 5:
        rho = closed_form_rounding(len(values))
        return [sum(rho[j][k] * magnitudes[j] for j in range(n + 1))
                for k in range(n + 1)]
    return [(2 * (n - k) + 3) * v * magnitudes[k] for k in range(n + 1)]



# The checks of the box and nearest-point functions, after the parser's.

class PointError(Exception):
    """What the model expects the nearest-point functions' own error about
    `point` to be: its class and text."""

    def __init__(self, kind, text):
        super().__init__(text)
        self.kind, self.text = kind, text


def bounds_checks(points, weights=None):
    """The control points (and weights) as one call takes them, then the
    weights' range."""
    if weights is None:
        bezier(0.0, points)
    else:
        rational_bezier(0.0, points, weights)
        weights_checks(points, weights)


def as_double(value):
    """A number as float() converts it, through the interpreter's own
    conversion of a tolerance or a parameter: a text is refused."""
    convert = ctypes.pythonapi.PyFloat_AsDouble
    convert.restype = ctypes.c_double
    convert.argtypes = [ctypes.py_object]
    return convert(value)


def point_value(point):
    """The point as the functions take it: a list or tuple of two items,
    each converted by float(), x first, both finite."""
    if not isinstance(point, (list, tuple)):
        raise PointError(TypeError, "point must be a list or tuple of two "
                         "numbers, not %s" % type(point).__name__)
    if len(point) != 2:
        raise PointError(TypeError, "point must be a list or tuple of two "
                         "numbers, not a %s of %d items"
                         % (type(point).__name__, len(point)))
    x, y = point
    x, y = as_double(x), as_double(y)
    if not (math.isfinite(x) and math.isfinite(y)):
        raise PointError(ValueError, "point must have finite coordinates, "
                         "not [%r, %r]" % (x, y))
    return x, y


def nearest_checks(points, weights, point, tolerance):
    """The checks after the parser's, in order (the tolerance is the double
    the parser's "d" gave): the curve as one call takes it, the point, the
    tolerance's value, the weights' range, the floor of 2**-20 M'. The
    search's own refusals are not modelled."""
    if weights is None:
        bezier(0.0, points)
    else:
        rational_bezier(0.0, points, weights)
    x, y = point_value(point)
    if not (0.0 < tolerance < math.inf):
        raise PolylineValueError(
            "tolerance must be a positive finite number, not %r" % tolerance)
    if weights is not None:
        weights_checks(points, weights)
    magnitude = max([abs(c) for p in converted_points(points) for c in p]
                    + [abs(x), abs(y)])
    if tolerance < TOLERANCE_FLOOR * magnitude:
        raise PolylineValueError(
            "tolerance %r is below 2**-20 of the largest coordinate magnitude "
            "%r of the curve and the point" % (tolerance, float(magnitude)))
# --- lengths within a tolerance ---

LENGTH_PIECES = 2**20


def length_checks(points, tolerance, weights=None):
    """The length functions' checks after the parser's, up to the ones that
    need the lengths: those shared with the polyline functions, then the
    tolerance floor (PolylineValueError with the module's text)."""
    _, magnitude = _curve_and_tolerance_checks(points, tolerance, weights)
    if tolerance < TOLERANCE_FLOOR * magnitude:
        raise PolylineValueError(
            "tolerance %r is below 2**-20 of the largest coordinate magnitude "
            "%r" % (tolerance, magnitude))


def length_estimate_check(points, tolerance, weights=None):
    """The refusal by the polyline's estimate, which comes once the lengths
    are read, with the weights scaled as the module scales them."""
    converted = converted_points(points)
    xs, ys = [p[0] for p in converted], [p[1] for p in converted]
    ws = [1.0] * len(xs) if weights is None else [float(w) for w in weights]
    exponent = math.frexp(max(ws))[1]
    ws = [math.ldexp(w, 1 - exponent) for w in ws]
    estimate = segment_estimate(xs, ys, ws, tolerance)
    if estimate > LENGTH_PIECES:
        raise PolylineValueError(
            "tolerance %r needs more than 2**20 pieces to measure this curve, "
            "by an estimate of %r" % (tolerance, float(estimate)))


def lengths_checks(lengths):
    """The lengths as float() converts them (its errors for what is not a
    number), then the first negative or non-finite one."""
    values = [float(operator.index(v)) if isinstance(v, bool) else
              _as_double(v) for v in lengths]
    for index, value in enumerate(values):
        if not (0.0 <= value < math.inf):
            raise PolylineValueError(
                "lengths must be finite and not negative, not %r at index %d"
                % (value, index))
    return values


def _as_double(value):
    """PyFloat_AsDouble: __float__, else __index__; TypeError otherwise."""
    if isinstance(value, float):
        return float(value)
    if hasattr(type(value), "__float__") or hasattr(type(value), "__index__"):
        return float(value)
    raise TypeError("must be real number, not %s" % type(value).__name__)


_RULES = {}


def _legendre(n, x):
    """P_n(x) and P_n'(x) by the three-term recurrence."""
    previous, current = 1, x
    for k in range(1, n):
        previous, current = current, ((2 * k + 1) * x * current
                                      - k * previous) / (k + 1)
    return current, n * (x * current - previous) / (x * x - 1)


def gauss_legendre(n, digits):
    """The n-point Gauss-Legendre rule on [-1, 1], (node, weight) pairs to
    `digits` digits: each root of P_n by Newton's iteration in ten guard
    digits, from the usual cosine estimate (only a start: Newton's steps
    decide the node), the weight 2 / ((1 - x^2) P_n'(x)^2). Computed once
    for each rule and precision."""
    key = (n, digits)
    if key not in _RULES:
        rule = []
        with decimal.localcontext(decimal.Context(prec=digits + 10)):
            small = decimal.Decimal(10) ** -(digits + 5)
            for i in range(1, n + 1):
                x = decimal.Decimal(math.cos(math.pi * (i - 0.25) / (n + 0.5)))
                for _ in range(100):
                    value, slope = _legendre(n, x)
                    step = value / slope
                    x -= step
                    if abs(step) < small:
                        break
                slope = _legendre(n, x)[1]
                rule.append((x, 2 / ((1 - x * x) * slope * slope)))
        with decimal.localcontext(decimal.Context(prec=digits)):
            _RULES[key] = [(+x, +w) for x, w in rule]
    return _RULES[key]


def _as_decimal(value):
    """An int, float, Fraction or Decimal as a Decimal in the current
    context."""
    if isinstance(value, Fraction):
        return decimal.Decimal(value.numerator) / value.denominator
    return +decimal.Decimal(value)


def _exact_decimal(value):
    """An int, float or Decimal exactly (a Fraction in the current
    context), so that 1 - value rounds once."""
    if isinstance(value, Fraction):
        return _as_decimal(value)
    return decimal.Decimal(value)


class _Speed:
    """The speed |C'(t)| of one curve for t from 0 to 1/2, where decimal
    digits resolve t relative to its size: the numerator of the derivative
    and the denominator in powers of t, their coefficients exact from the
    control points and weights, then in the context's digits."""

    def __init__(self, converted, ws, rational):
        n = len(converted) - 1
        def monomial(values):
            out = [Fraction(0)] * (n + 1)
            for i, b in enumerate(values):
                for k in range(n - i + 1):
                    out[i + k] += b * math.comb(n, i) * math.comb(n - i, k) * (-1) ** k
            return out
        x = monomial([w * Fraction(p[0]) for w, p in zip(ws, converted)])
        y = monomial([w * Fraction(p[1]) for w, p in zip(ws, converted)])
        w = monomial(ws)
        def derivative(c):
            return [c[i] * i for i in range(1, len(c))] or [Fraction(0)]
        def product(a, b):
            out = [Fraction(0)] * (len(a) + len(b) - 1)
            for i, p in enumerate(a):
                for j, q in enumerate(b):
                    out[i + j] += p * q
            return out
        def difference(a, b):
            size = max(len(a), len(b))
            a = a + [Fraction(0)] * (size - len(a))
            b = b + [Fraction(0)] * (size - len(b))
            return [p - q for p, q in zip(a, b)]
        if not rational:
            nx, ny = derivative(x), derivative(y)
        else:
            nx = difference(product(derivative(x), w), product(x, derivative(w)))
            ny = difference(product(derivative(y), w), product(y, derivative(w)))
        self.nx = [_as_decimal(c) for c in nx][::-1]
        self.ny = [_as_decimal(c) for c in ny][::-1]
        self.w = [_as_decimal(c) for c in w][::-1] if rational else None
        self.weights = [_as_decimal(c) for c in ws] if rational else None

    @staticmethod
    def _value(coefficients, t):
        # Horner, highest power first.
        total = 0
        for c in coefficients:
            total = total * t + c
        return total

    def speed(self, t):
        value = self._value
        s = (value(self.nx, t) ** 2 + value(self.ny, t) ** 2).sqrt()
        if self.w is not None:
            s /= value(self.w, t) ** 2
        return s

    def kinks(self):
        """The parameters in (0, 1/2] where a coordinate of the derivative's
        numerator changes sign, to 1e-25: the speed vanishes, and has a kink,
        only at such parameters."""
        found = []
        for coefficients in (self.nx, self.ny):
            if not any(coefficients):
                continue
            grid = [decimal.Decimal(k) / 256 for k in range(129)]
            values = [self._value(coefficients, t) for t in grid]
            for lo, hi, f_lo, f_hi in zip(grid, grid[1:], values, values[1:]):
                if f_lo == 0 and lo > 0:
                    found.append(lo)
                if f_lo * f_hi < 0:
                    while hi - lo > decimal.Decimal("1e-25"):
                        middle = (lo + hi) / 2
                        f_middle = self._value(coefficients, middle)
                        if (f_middle < 0) == (f_lo < 0):
                            lo, f_lo = middle, f_middle
                        else:
                            hi = middle
                    found.append(lo)
        return sorted(found)

    def even_weights(self, lo, hi):
        """Whether the curve's weights on the piece from lo to hi lie within
        a factor of 2 of each other: de Casteljau's steps at lo, keeping
        the part after it, then at hi within that part, keeping the part
        before it. Each step a sum of two positive terms, so that the
        least weight keeps its digits beside the largest."""
        def steps(values, u):
            rows = [values]
            while len(rows[-1]) > 1:
                row = rows[-1]
                rows.append([(1 - u) * p + u * q for p, q in zip(row, row[1:])])
            return rows

        after = [row[-1] for row in steps(self.weights, lo)][::-1]
        piece = [row[0] for row in steps(after, (hi - lo) / (1 - lo))]
        return max(piece) <= 2 * min(piece)

    def length(self, a, b, limit):
        """The length from a to b (within 0 to 1/2, no kink between them),
        halved until the rules differ by at most `limit`."""
        coarse = gauss_legendre(10, decimal.getcontext().prec)
        fine = gauss_legendre(20, decimal.getcontext().prec)
        speed = self.speed
        # Halves finer than the digits resolve end the halving, and so do
        # halves below 2**-400, far below the narrowest rush that weights
        # from 2**-126 to the largest single-precision value make (about
        # 1e-77 wide): no floor above that, since every piece wider than a
        # rush is taken as the rules give it.
        finest = decimal.Decimal(10) ** (4 - decimal.getcontext().prec)
        least = decimal.Decimal(2) ** -400
        pending = [(a, b)]
        total = decimal.Decimal(0)
        while pending:
            lo, hi = pending.pop()
            if hi <= lo:
                continue
            middle, half = (lo + hi) / 2, (hi - lo) / 2
            last = half <= hi * finest or half < least
            if not (last or self.w is None or self.even_weights(lo, hi)):
                pending += [(lo, middle), (middle, hi)]
                continue
            low = sum(w * speed(middle + half * x) for x, w in coarse) * half
            value = sum(w * speed(middle + half * x) for x, w in fine) * half
            if abs(value - low) <= limit or last:
                total += value
            else:
                pending += [(lo, middle), (middle, hi)]
        return total


class ExactCurve:
    """The exact curve's length in high precision (the standard library's
    decimal arithmetic, 40 digits, whose square root is correctly rounded):
    the speed |C'| of the exact curve, its numerator's coefficients exact
    from the converted control points and the weights as read, integrated
    by Gauss-Legendre rules of 10 and 20 points on halves until they differ
    by less than 1e-20 of the scale (about the 10-point rule's error; the
    20-point value is kept), after splitting at the kinks of the speed at
    cusps and turns.

    The first half of the parameters is measured on the curve, the second
    on the reversed curve, from its start: a piece within 1e-20 of t = 1
    has only the digits beyond those 20 left to place its nodes, and the
    rules, fed that rounding, would never agree.

    Two rules agree by accident where the speed has a spike far narrower
    than the gaps between their nodes, and a rational curve has one wherever
    a weight dwarfs its neighbours (weights 1e-11, 1e11, 1e-11 run from the
    first control point to the second within 1e-22 of t = 0): the rules see
    neither end's rush and both give a fraction of the length. So a piece
    of a rational curve is integrated only once its own weights (the
    weights of the same curve on that piece) lie within a factor of 2 of
    each other: the denominator then has no zero near the piece, relative
    to its size, and the speed no spike there. The polynomial curve has no
    denominator, and its speed, the square root of a polynomial, only dips
    (near cusps), which costs the rules far less than the estimate sees.

    A length is returned as a Fraction, exact from the decimal sum, so that
    lengths add up exactly and compare with floats exactly."""

    def __init__(self, points, weights=None, digits=40):
        self.digits = digits
        self.context = decimal.Context(prec=digits)
        self.kinks = None
        converted = converted_points(points)
        ws = [Fraction(1)] * len(converted) if weights is None else [
            Fraction(w) for w in weights]
        with decimal.localcontext(self.context):
            self.forward = _Speed(converted, ws, weights is not None)
            self.backward = _Speed(converted[::-1], ws[::-1],
                                   weights is not None)

    def speed(self, t):
        with decimal.localcontext(self.context):
            t = _exact_decimal(t)
            if t <= decimal.Decimal("0.5"):
                return self.forward.speed(+t)
            return self.backward.speed(1 - t)

    def length(self, a=0, b=1, scale=1.0):
        """The length from a to b, split at 1/2 and at the kinks, each part
        halved until its quadrature's error estimate is below 1e-20 of
        `scale`."""
        with decimal.localcontext(self.context):
            if self.kinks is None:
                self._ahead = self.forward.kinks()
                self._behind = self.backward.kinks()
                self.kinks = sorted(self._ahead + [1 - s for s in self._behind])
            a, b = _exact_decimal(a), _exact_decimal(b)
            limit = _as_decimal(scale) * decimal.Decimal("1e-20")
            half = decimal.Decimal("0.5")
            total = decimal.Decimal(0)
            for speed, lo, hi, kinks in (
                    (self.forward, +a, +min(b, half), self._ahead),
                    (self.backward, 1 - b, 1 - max(a, half), self._behind)):
                if lo < hi:
                    ends = [lo] + [t for t in kinks if lo < t < hi] + [hi]
                    total += sum(speed.length(p, q, limit)
                                 for p, q in zip(ends, ends[1:]))
            return Fraction(total)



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

