#!/usr/bin/env python3
"""Coverage-guided differential fuzzing of Arcwright and Tintwell.

Each input from libFuzzer is decoded into one call of a curve function
(sampling, also into buffers of every kind, single, polyline, length, boxes
and nearest points), a
combinatorics function or a colour type, built from structured values:
parameters of every kind (regular, subnormal, huge, infinite, NaN, ints,
bools, subclasses, objects with __float__ or __index__), control points of
every shape, weights of every sign and type, tolerances, sampling
parameters as lists,
generators and buffers, colour arguments across and beyond 32 bits, keyword
and positional forms, hex texts of every length and content. The result is
compared with the reference model of the tests: bits for values, class and
text for the modules' own errors, class for the interpreter's; a polyline
for the order of its parameters, its vertices against the sampling
function's and, for small curves, every piece within the tolerance in exact
arithmetic; a length, and the exact length at each length parameter, within
the tolerance of the exact curve's in high precision (decimal) for small
curves, the parameters in order, and the refusals the model cannot foresee
only where the argument allows them. A mismatch
raises, which libFuzzer reports as a crash, with the decoded call printed
and the reproducing input saved.

Both modules must be built with clang and -fsanitize=fuzzer-no-link,address
and run with atheris's sanitizer runtime preloaded (see the README), so that
libFuzzer counts their own branches.
"""

import math
from fractions import Fraction
import os
import struct
import sys
import warnings
from array import array

import atheris

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import reference as model  # noqa: E402
from values import Float, Index, Int, Real, Text  # noqa: E402

import Arcwright  # noqa: E402
import Tintwell  # noqa: E402


class Mismatch(AssertionError):
    """The module and the model disagree."""


class Points(list):
    pass


class IntOnly:
    def __init__(self, value):
        self.value = value

    def __int__(self):
        return self.value

    def __repr__(self):
        return "IntOnly(%r)" % self.value


class BadRepr:
    """Fails the number test, and cannot be shown in the message."""

    def __repr__(self):
        raise RuntimeError("no repr")


class BadIndex:
    def __index__(self):
        return 1.5

    def __repr__(self):
        return "BadIndex()"


def flip_parameters():
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                           "basis_flips.inc"), encoding="utf-8") as table:
        return [struct.unpack("<f", bytes.fromhex(line.split("0x")[1][:8])[::-1])[0]
                for line in table if "0x" in line]


EDGE_FLOATS = [0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 2.0**-50, 2.0**-51, 2.0**50,
               2.0**51, 2.0**-149, 2.0**-126, 1e-30, 3.4028234663852886e38,
               3.5e38, 1e300, -1e300, math.inf, -math.inf, math.nan,
               1.0 - 2.0**-24, 1.0 + 2.0**-23] + flip_parameters()


def float_from_bits(fdp):
    return struct.unpack("<f", struct.pack("<I", fdp.ConsumeIntInRange(0, 2**32 - 1)))[0]


def any_float(fdp):
    kind = fdp.ConsumeIntInRange(0, 5)
    if kind == 0:
        return fdp.ConsumeFloatInRange(0.0, 1.0)
    if kind == 1:
        return fdp.ConsumeRegularFloat()
    if kind == 2:
        return fdp.ConsumeFloat()
    if kind == 3:
        return fdp.PickValueInList(EDGE_FLOATS)
    if kind == 4:
        return fdp.ConsumeIntInRange(1, 2**23 - 1) * 2.0**-149
    return float_from_bits(fdp)


def parameter(fdp):
    kind = fdp.ConsumeIntInRange(0, 9)
    if kind <= 4:
        return any_float(fdp)
    if kind == 5:
        return fdp.ConsumeIntInRange(-3, 3)
    if kind == 6:
        return fdp.ConsumeBool()
    if kind == 7:
        return Float(any_float(fdp))
    if kind == 8:
        return fdp.PickValueInList([Real(0.25), Index(1), 10**400, "0.5", None])
    return Real(any_float(fdp))


def coordinate(fdp):
    kind = fdp.ConsumeIntInRange(0, 13)
    if kind <= 2:
        return fdp.ConsumeIntInRange(-1000, 1000)
    if kind == 3:
        return fdp.ConsumeIntInRange(-(2**63), 2**63 - 1)
    if kind == 4:
        return fdp.PickValueInList([1, -1]) * (2**63 + fdp.ConsumeIntInRange(-2, 2))
    if kind == 5:
        return fdp.ConsumeBool()
    if kind == 6:
        return fdp.ConsumeFloatInRange(-1e19, 1e19)
    if kind == 7:
        return fdp.PickValueInList([math.inf, -math.inf, math.nan])
    if kind == 8:
        return fdp.PickValueInList([None, "a", 1j, b"x", [1]])
    if kind == 9:
        return Index(fdp.ConsumeIntInRange(-(2**64), 2**64))
    if kind == 10:
        return IntOnly(fdp.ConsumeIntInRange(-(2**63), 2**63 - 1))
    if kind == 11:
        return fdp.PickValueInList([Real(0.5), BadIndex(), BadRepr(),
                                    Index(Int(fdp.ConsumeIntInRange(-9, 9)))])
    if kind == 12:
        return Int(fdp.ConsumeIntInRange(-(2**63), 2**63 - 1))
    return fdp.ConsumeIntInRange(-(2**24) - 3, 2**24 + 3)


def control_point(fdp):
    kind = fdp.ConsumeIntInRange(0, 19)
    items = [coordinate(fdp) for _ in range(fdp.PickValueInList([2, 2, 2, 3, 1, 0]))]
    if kind == 0:
        return tuple(items)
    if kind == 1:
        return Points(items)
    if kind == 2:
        return fdp.PickValueInList([None, 7, "p"])
    return items


def control_points(fdp, count):
    points = [control_point(fdp) for _ in range(count)]
    kind = fdp.ConsumeIntInRange(0, 29)
    if kind == 0:
        return tuple(points)
    if kind == 1:
        return Points(points)
    if kind == 2:
        return None
    return points


def weight(fdp):
    kind = fdp.ConsumeIntInRange(0, 9)
    if kind <= 5:
        return fdp.ConsumeFloat() if kind == 0 else fdp.ConsumeFloatInRange(-10.0, 10.0)
    if kind == 6:
        return Float(fdp.ConsumeRegularFloat())
    return fdp.PickValueInList([1, True, None, 0.0, -0.0])


def weights_for(fdp, count):
    length = count + fdp.PickValueInList([0, 0, 0, 0, 0, 0, 1, -1])
    weights = [weight(fdp) for _ in range(max(0, length))]
    return tuple(weights) if fdp.ConsumeIntInRange(0, 29) == 0 else weights


def parameters_recipe(fdp):
    """A way to make ts again for the model: (description, factory)."""
    values = [parameter(fdp) for _ in range(fdp.ConsumeIntInRange(0, 8))]
    floats = [any_float(fdp) for _ in range(fdp.ConsumeIntInRange(0, 8))]
    kind = fdp.ConsumeIntInRange(0, 11)
    recipes = [
        ("list", lambda: list(values)),
        ("tuple", lambda: tuple(values)),
        ("generator", lambda: (value for value in values)),
        ("array d", lambda: array("d", floats)),
        ("array f", lambda: array("f", floats)),
        ("strided memoryview", lambda: memoryview(array("d", floats))[::2]),
        ("reversed memoryview", lambda: memoryview(array("f", floats))[::-1]),
        ("memoryview of ints", lambda: memoryview(array("i", range(len(floats))))),
        ("bytes", lambda: bytes(range(len(floats)))),
        ("2-D memoryview", lambda: memoryview(bytes(8)).cast("B", (2, 4))),
        ("range", lambda: range(-len(values), len(values))),
        ("not iterable", lambda: fdp_constant(values)),
    ]
    return recipes[kind]


def fdp_constant(values):
    return 5 if values else None


def out_recipe(fdp):
    """A way to make out for a call that samples into a buffer, given the
    number of items it must hold: (description, factory, the module's own
    refusal of its kind as (class, text after "argument 'out' must ") or
    None)."""
    extra = fdp.PickValueInList([0, 0, 0, 0, 0, 0, 1, -1, 2])
    kind = fdp.ConsumeIntInRange(0, 9)
    recipes = [
        ("array f", lambda n: array("f", [7.0] * max(0, n + extra)), None),
        ("array f", lambda n: array("f", [7.0] * max(0, n + extra)), None),
        ("array d", lambda n: array("d", [7.0] * max(0, n + extra)), None),
        ("bytearray cast f",
         lambda n: memoryview(bytearray(4 * max(0, n + extra))).cast("f"), None),
        ("bytearray cast d (m, 2)",
         lambda n: memoryview(bytearray(16 * max(1, (n + extra) // 2))).cast(
             "d", (max(1, (n + extra) // 2), 2)), None),
        ("list", lambda n: [0.0] * n,
         (TypeError, "be a writable buffer of C floats or doubles, not list")),
        ("bytes", lambda n: bytes(4 * n),
         (TypeError, "be a writable buffer, not a read-only bytes")),
        ("array i", lambda n: array("i", [0] * n),
         (TypeError, "hold C floats ('f') or C doubles ('d') in the machine's "
          "byte order, not items of format 'i'")),
        ("strided memoryview", lambda n: memoryview(array("f", [7.0] * 2 * n))[::2],
         (ValueError, "be C-contiguous, not a buffer with strides (8,)")),
        ("bytearray", lambda n: bytearray(4 * n),
         (TypeError, "hold C floats ('f') or C doubles ('d') in the machine's "
          "byte order, not items of format 'B'")),
    ]
    return recipes[kind]


def out_items(out):
    view = memoryview(out)
    values = view.tolist()
    return [v for row in values for v in row] if view.ndim == 2 else values


def int_argument(fdp):
    kind = fdp.ConsumeIntInRange(0, 9)
    if kind <= 4:
        return fdp.ConsumeIntInRange(-5, 70)
    if kind == 5:
        return fdp.ConsumeIntInRange(-(2**31), 2**31 - 1)
    if kind == 6:
        return fdp.PickValueInList([2**31, -(2**31) - 1, 2**63, 2**70])
    if kind == 7:
        return Int(fdp.ConsumeIntInRange(-5, 70))
    if kind == 8:
        return Index(fdp.ConsumeIntInRange(-5, 2**32))
    return fdp.PickValueInList([True, 2.0, "3", None])


def shown(value):
    """repr() for describing a call, which survives an element whose own
    __repr__ fails."""
    if isinstance(value, (list, tuple)):
        inner = ", ".join(shown(item) for item in value)
        if isinstance(value, tuple):
            return "(%s%s)" % (inner, "," if len(value) == 1 else "")
        return "%s[%s]" % ("" if type(value) is list else type(value).__name__,
                           inner)
    if isinstance(value, dict):
        return "{%s}" % ", ".join("%r: %s" % (k, shown(v)) for k, v in value.items())
    try:
        return repr(value)
    except Exception:  # noqa: BLE001 - a deliberately failing __repr__
        return "<%s with a failing repr>" % type(value).__name__


# --- what happened, and what the model says should have ---

def run(call, args, kwargs=None):
    try:
        return ("value", call(*args, **(kwargs or {})))
    except Exception as error:  # noqa: BLE001 - compared below
        return ("error", error)


def convert_parameter(value):
    """The parser's "f", as far as the class of its error goes."""
    if isinstance(value, (str, bytes)) or not (
            hasattr(type(value), "__float__") or hasattr(type(value), "__index__")):
        raise TypeError("must be real number")
    return model.f32(float(value))


def modelled(compute):
    """The model's outcome: ("value", v), ("own", class, text) for the
    modules' own errors, ("interpreter", class) for the interpreter's."""
    try:
        return ("value", compute())
    except model.CurveError as error:
        return ("own", Arcwright.GraphicsError, "\n\nGraphicsError: %s" % error)
    except model.Unshowable:
        return ("own", Arcwright.GraphicsError, None)
    except model.ColourValueError as error:
        return ("own", ValueError, str(error))
    except model.PolylineValueError as error:
        return ("own", ValueError, str(error))
    except model.PointError as error:
        return ("own", error.kind, error.text)
    except OwnError as error:
        return ("own", error.kind, error.text)
    except Exception as error:  # noqa: BLE001 - the interpreter's error
        return ("interpreter", type(error))


class OwnError(Exception):
    def __init__(self, kind, text):
        super().__init__(text)
        self.kind, self.text = kind, text


def same_value(got, expected):
    if isinstance(expected, float):
        return isinstance(got, float) and model.bits(got) == model.bits(expected)
    if isinstance(expected, list) and expected and isinstance(expected[0], float):
        # The items of an out: x and y of every point, in turn.
        return len(got) == len(expected) and all(
            model.bits(a) == model.bits(b) for a, b in zip(got, expected))
    if isinstance(expected, list) and expected and isinstance(expected[0], list):
        return type(got) is list and model.same_points(got, expected)
    if isinstance(expected, list):
        return type(got) is list and model.same_point(got, expected)
    return type(got) is type(expected) and got == expected


def check(description, got, expected):
    if expected[0] == "value":
        ok = got[0] == "value" and same_value(got[1], expected[1])
    elif got[0] != "error":
        ok = False
    elif expected[0] == "own":
        error = got[1]
        text = error.args[0] if len(error.args) == 1 else None
        ok = type(error) is expected[1] and text == expected[2]
    else:
        ok = isinstance(got[1], expected[1])
    if not ok:
        got_text = shown(got[1]) if got[0] == "value" else "%s: %s" % (
            type(got[1]).__name__, shown(got[1].args))
        raise Mismatch("%s\n  module: %s\n  model:  %s" % (description, got_text,
                                                          shown(expected)))


# --- the three kinds of call ---

def fuzz_combinatorics(fdp):
    name = fdp.PickValueInList(["factorial", "combination", "bernstein_polynomial"])
    arity = {"factorial": 1, "combination": 2, "bernstein_polynomial": 3}[name]
    count = arity if fdp.ConsumeIntInRange(0, 15) else fdp.ConsumeIntInRange(0, 4)
    args = [int_argument(fdp) for _ in range(min(count, 2))]
    if count == 3 and name == "bernstein_polynomial":
        args.append(parameter(fdp))
    elif count >= 3:
        args += [int_argument(fdp) for _ in range(count - 2)]
    kwargs = {"x": 1} if fdp.ConsumeIntInRange(0, 30) == 0 else {}
    call = getattr(Arcwright, name)

    def compute():
        if kwargs:
            raise TypeError("keywords")
        if len(args) != arity:
            raise TypeError("count")
        ints = [model.parse_int(value) for value in args[:2]]
        if name == "factorial":
            return model.factorial(ints[0])
        if name == "combination":
            quotient = model.combination(*ints)
            if quotient is None:
                raise OwnError(ZeroDivisionError, "combination(%d, %d): the "
                               "factorial product of the divisor wraps to zero "
                               "modulo 2**64" % tuple(ints))
            return quotient
        t = convert_parameter(args[2])
        value = model.bernstein(ints[0], ints[1], t)
        if value is None:
            raise OwnError(ZeroDivisionError, "bernstein_polynomial(%d, %d, %r): "
                           "the factorial product of the divisor wraps to zero "
                           "modulo 2**64" % (ints[0], ints[1], t))
        return value

    check("%s(*%s, **%s)" % (name, shown(args), shown(kwargs)),
          run(call, args, kwargs), modelled(compute))


def fuzz_curve_into(fdp, rational, points, weights, label, make):
    """The same curve and parameters sampled into a buffer: the list form's
    checks, then out's kind, the parameters and the item count, in that
    order; on success the points of the model, and on failure out as it
    was."""
    curve = (weights,) if rational else ()
    out_label, make_out, refusal = out_recipe(fdp)
    name = ("rational_bezier_curve_points_into" if rational
            else "bezier_curve_points_into")
    try:
        wanted = 2 * len(list(make()))
    except Exception:  # noqa: BLE001 - the call raises it in its turn
        wanted = 2
    out = make_out(wanted)
    before = bytes(memoryview(out)) if out_label != "list" else None
    prefix = "%s() argument 'out' must " % name

    def compute():
        if rational:
            model.rational_bezier(0.0, points, weights)
        else:
            model.bezier(0.0, points)
        if refusal is not None and (out_label != "strided memoryview"
                                    or len(memoryview(out)) > 1):
            raise OwnError(refusal[0], prefix + refusal[1])
        evaluate = model.rational_bezier if rational else model.bezier
        sampled = [evaluate(convert_parameter(t), points, *curve)
                   for t in make()]
        items = memoryview(out).nbytes // memoryview(out).itemsize
        if items != 2 * len(sampled):
            raise OwnError(ValueError, "%shold 2 items (x and y) for each of "
                           "%d parameters, not %d items"
                           % (prefix, len(sampled), items))
        return [value for point in sampled for value in point]

    args = [make(), points] + list(curve) + [out]
    description = "%s(%s, %s%s, %s of %d items)" % (
        name, label, shown(points), ", %s" % shown(weights) if rational else "",
        out_label, len(memoryview(out)) if before is not None else wanted)
    expected = modelled(compute)
    got = run(getattr(Arcwright, name), args)
    if got[0] == "value":
        if got[1] is not out:
            raise Mismatch("%s returned %s, not out" % (description,
                                                         shown(got[1])))
        got = ("value", out_items(out))
    check(description, got, expected)
    if got[0] != "value" and before is not None and bytes(memoryview(out)) != before:
        raise Mismatch("%s: a failed call changed out" % description)


def fuzz_curve(fdp):
    rational = fdp.ConsumeBool()
    many = fdp.ConsumeIntInRange(0, 2) == 0
    count = fdp.ConsumeIntInRange(0, 22)
    points = control_points(fdp, count)
    weights = weights_for(fdp, count) if rational else None
    curve = (weights,) if rational else ()
    if many:
        label, make = parameters_recipe(fdp)
        name = "rational_bezier_curve_points" if rational else "bezier_curve_points"

        def compute():
            if rational:
                model.rational_bezier(0.0, points, weights)
            else:
                model.bezier(0.0, points)
            evaluate = model.rational_bezier if rational else model.bezier
            return [evaluate(convert_parameter(t), points, *curve)
                    for t in make()]

        args = [make(), points] + list(curve)
        parameters = (make() if label in ("not iterable", "2-D memoryview")
                      else list(make()))
        description = "%s(%s %s, %s%s)" % (
            name, label, shown(parameters), shown(points),
            ", %s" % shown(weights) if rational else "")
    else:
        t = parameter(fdp)
        name = "rational_bezier_curve" if rational else "bezier_curve"

        def compute():
            narrowed = convert_parameter(t)
            if rational:
                return model.rational_bezier(narrowed, points, weights)
            return model.bezier(narrowed, points)

        args = [t, points] + list(curve)
        description = "%s(*%s)" % (name, shown(args))
    if fdp.ConsumeIntInRange(0, 40) == 0:
        args.append(None)
        check(description + " with one argument too many",
              run(getattr(Arcwright, name), args),
              ("interpreter", TypeError))
        return
    check(description, run(getattr(Arcwright, name), args), modelled(compute))
    # Decided last, so that every input decodes into the calls it did before
    # the buffer functions came.
    if many and fdp.ConsumeBool():
        fuzz_curve_into(fdp, rational, points, weights, label, make)


def convert_tolerance(value):
    """The parser's "d", as far as the class of its error goes."""
    if isinstance(value, (str, bytes)) or not (
            hasattr(type(value), "__float__") or hasattr(type(value), "__index__")):
        raise TypeError("must be real number")
    return float(value)


def tolerance(fdp):
    kind = fdp.ConsumeIntInRange(0, 7)
    if kind <= 3:
        return fdp.ConsumeFloatInRange(0.05, 50.0)
    if kind == 4:
        return any_float(fdp)
    if kind == 5:
        return fdp.ConsumeFloatInRange(0.0, 1e-3)
    return parameter(fdp)


def check_polyline(description, got, points, weights):
    """A polyline the model accepts: parameters 0.0 < ... < 1.0 of single
    precision, vertices that are the sampling function's points there, and,
    where it is cheap, every piece within the tolerance exactly."""
    name, value, tolerance_value = got
    if name.endswith("_parameters"):
        ts = value
    else:
        ts = (Arcwright.bezier_curve_polyline_parameters(points, tolerance_value)
              if weights is None else
              Arcwright.rational_bezier_curve_polyline_parameters(
                  points, weights, tolerance_value))
        expected = (model.bezier_points(ts, points) if weights is None
                    else model.rational_bezier_points(ts, points, weights))
        if not model.same_points(value, expected):
            raise Mismatch("%s: vertices are not the points at %s"
                           % (description, shown(ts)))
    ordered = (ts[0] == 0.0 and ts[-1] == 1.0
               and all(type(t) is float and model.f32(t) == t for t in ts)
               and all(a < b for a, b in zip(ts, ts[1:])))
    if not ordered:
        raise Mismatch("%s: parameters %s" % (description, shown(ts)))
    if len(points) <= 4 and len(ts) <= 12:
        verdict = model.polyline_within(points, ts, tolerance_value, weights)
        if verdict is not None:
            raise Mismatch("%s: piece %d of %s not within the tolerance (%s)"
                           % (description, verdict[0], shown(ts), verdict[1]))


def fuzz_polyline(fdp):
    rational = fdp.ConsumeBool()
    vertices = fdp.ConsumeBool()
    count = fdp.ConsumeIntInRange(0, 21)
    points = control_points(fdp, count)
    weights = weights_for(fdp, count) if rational else None
    limit = tolerance(fdp)
    name = ("rational_bezier_curve_polyline" if rational
            else "bezier_curve_polyline") + ("" if vertices else "_parameters")
    args = [points] + ([weights] if rational else []) + [limit]
    if fdp.ConsumeIntInRange(0, 40) == 0:
        args = args[:fdp.ConsumeIntInRange(0, len(args) - 1)] if \
            fdp.ConsumeBool() else args + [None]
    description = "%s(*%s)" % (name, shown(args))
    arity = 3 if rational else 2

    def compute():
        if len(args) != arity:
            raise TypeError("count")
        converted = convert_tolerance(limit)
        model.polyline_checks(points, converted, weights)
        return converted

    expected = modelled(compute)
    got = run(getattr(Arcwright, name), args)
    if expected[0] == "value" and got[0] == "value":
        check_polyline(description, (name, got[1], expected[1]), points,
                       weights)
    else:
        check(description, got, expected)
    # Decided last, so that every input decodes into the calls it did before
    # the length functions came.
    if fdp.ConsumeBool():
        fuzz_length(fdp, rational, points, weights, limit)


# The refusals of the length functions that the model cannot foresee: the
# walk's own, and the parameters' resolution. Neither is ever made for the
# polynomial curve from a tolerance of 2**-14.5 M on.
WALK_REFUSALS = ("pieces to measure this curve", "shorter than "
                 "single-precision parameters resolve")
RESOLUTION_REFUSAL = "finer than single-precision parameters can resolve"


class Share(float):
    """A length given as a share of the curve's length, resolved once that
    is known."""


def length_item(fdp):
    kind = fdp.ConsumeIntInRange(0, 11)
    if kind <= 5:
        return Share(fdp.PickValueInList([0.0, 1.0, 0.5]) if kind == 0
                     else fdp.ConsumeFloatInRange(0.0, 1.0))
    if kind == 6:
        return Share(fdp.ConsumeFloatInRange(1.0, 1.01))
    if kind == 7:
        return any_float(fdp)
    if kind == 8:
        return fdp.ConsumeIntInRange(-2, 3000)
    if kind == 9:
        return fdp.PickValueInList([-0.0, 0.0, Float(10.0), Index(7), "1",
                                    None, True, 10**400, -1e-300])
    return parameter(fdp)


def length_form(fdp, items):
    """The lengths as a list, a tuple, a generator or a buffer."""
    kind = fdp.ConsumeIntInRange(0, 6)
    numbers = all(isinstance(v, float) for v in items)
    if kind == 1:
        return "tuple", lambda: tuple(items)
    if kind == 2:
        return "generator", lambda: (v for v in items)
    if kind == 3 and numbers:
        return "array('d')", lambda: array("d", items)
    if kind == 4 and numbers:
        return "array('f')", lambda: array("f", items)
    if kind == 5 and numbers:
        doubled = [v for v in items for _ in range(2)]
        return "strided memoryview", lambda: memoryview(array("d", doubled))[::2]
    return "list", lambda: list(items)


def fine_enough(points, tolerance_value):
    """Whether the argument proves the polynomial curve is never refused."""
    converted = model.converted_points(points)
    magnitude = max(max(abs(x), abs(y)) for x, y in converted)
    return tolerance_value >= 2.0**-14.5 * magnitude


def check_length(description, value, points, weights, tolerance_value):
    if not (type(value) is float and 0.0 <= value < math.inf):
        raise Mismatch("%s: length %s" % (description, shown(value)))
    if len(points) <= 4:
        exact = model.ExactCurve(points, weights).length(scale=tolerance_value)
        if not abs(value - exact) <= tolerance_value:
            raise Mismatch("%s: length %r, exact %r" % (description, value,
                                                         float(exact)))


def check_length_parameters(description, ts, lengths, points, weights,
                            tolerance_value):
    if not (type(ts) is list and len(ts) == len(lengths) and all(
            type(t) is float and model.f32(t) == t and 0.0 <= t <= 1.0
            and math.copysign(1.0, t) == 1.0 for t in ts)):
        raise Mismatch("%s: parameters %s" % (description, shown(ts)))
    pairs = sorted(zip(lengths, ts))
    if any(a[1] > b[1] for a, b in zip(pairs, pairs[1:])) or any(
            t != 0.0 for length, t in pairs if length == 0.0):
        raise Mismatch("%s: parameters %s out of order" % (description,
                                                           shown(ts)))
    if len(points) <= 4 and len(lengths) <= 3:
        curve = model.ExactCurve(points, weights)
        for length, t in pairs:
            exact = curve.length(0, t, scale=tolerance_value)
            if not abs(exact - length) <= tolerance_value:
                raise Mismatch("%s: at t = %r the length is %r, not within the "
                               "tolerance of %r" % (description, t, float(exact),
                                                    length))


def fuzz_length(fdp, rational, points, weights, limit):
    """The length or the length parameters of the same curve: the checks in
    order, then a length within the tolerance of the exact one, parameters
    in order at which the exact length is, and each refusal only where the
    curve allows it."""
    parameters = fdp.ConsumeBool()
    items = [length_item(fdp) for _ in range(fdp.ConsumeIntInRange(0, 5))]
    curve = [points] + ([weights] if rational else [])
    measure = (Arcwright.rational_bezier_curve_length if rational
               else Arcwright.bezier_curve_length)
    total = run(measure, curve + [limit])
    if total[0] == "value":
        items = [float(v) * total[1] if isinstance(v, Share) else v
                 for v in items]
    label, make = length_form(fdp, items)
    name = ("rational_bezier_curve_length" if rational
            else "bezier_curve_length") + ("_parameters" if parameters else "")
    args = curve + ([make()] if parameters else []) + [limit]
    description = "%s(*%s) with lengths as %s" % (name, shown(curve + (
        [items] if parameters else []) + [limit]), label)

    def compute():
        converted = convert_tolerance(limit)
        model.length_checks(points, converted, weights)
        if parameters:
            values = model.lengths_checks(make())
            if not values:
                return []
        model.length_estimate_check(points, converted, weights)
        return converted

    expected = modelled(compute)
    got = run(getattr(Arcwright, name), args)
    if expected[0] != "value" or expected[1] == []:
        check(description, got, expected)
        return
    tolerance_value = expected[1]
    if got[0] == "error":
        text = str(got[1])
        allowed = WALK_REFUSALS + ((RESOLUTION_REFUSAL,) if parameters else ())
        proved = not rational and fine_enough(points, tolerance_value)
        beyond = parameters and total[0] == "value" and [
            k for k, v in enumerate(model.lengths_checks(make()))
            if v > total[1]]
        if beyond:
            values = model.lengths_checks(make())
            wanted = ("length %r at index %d is beyond the curve's length %r"
                      % (values[beyond[0]], beyond[0], total[1]))
            if type(got[1]) is not ValueError or text != wanted:
                raise Mismatch("%s\n  module: %s\n  model:  %s"
                               % (description, text, wanted))
            return
        if type(got[1]) is not ValueError or proved or not any(
                refusal in text for refusal in allowed):
            raise Mismatch("%s\n  module: %s: %s" % (
                description, type(got[1]).__name__, text))
        return
    if parameters:
        check_length_parameters(description, got[1], model.lengths_checks(
            make()), points, weights, tolerance_value)
    else:
        check_length(description, got[1], points, weights, tolerance_value)


def check_box(description, box, points, weights):
    """A box the model accepts: four single-precision values; for small
    curves every side holds the exact extreme's enclosure, within 2**-15 M,
    and a few of the call's points lie in it."""
    if not (type(box) is list and len(box) == 4
            and all(type(v) is float and model.f32(v) == v for v in box)
            and box[0] <= box[2] and box[1] <= box[3]):
        raise Mismatch("%s: box %s" % (description, shown(box)))
    ts = [0.0, 0.25, 0.5, 1.0]
    drawn = weights is None or all(2.0**-60 <= w <= 2.0**60 for w in weights)
    if drawn:
        sample = (model.bezier_points(ts, points) if weights is None
                  else model.rational_bezier_points(ts, points, weights))
        for x, y in sample:
            if not (box[0] <= x <= box[2] and box[1] <= y <= box[3]):
                raise Mismatch("%s: the call's point %s outside %s"
                               % (description, shown([x, y]), shown(box)))
    if len(points) <= 4:
        magnitude = max(abs(c) for p in model.converted_points(points)
                        for c in p)
        for side, (low, high) in enumerate(model.exact_box(points, weights)):
            value = Fraction(box[side])
            held = value <= low if side < 2 else value >= high
            gap = (high - value) if side < 2 else (value - low)
            if not held or gap > magnitude * Fraction(1, 2**15):
                raise Mismatch("%s: side %d of %s against [%s, %s]"
                               % (description, side, shown(box), float(low),
                                  float(high)))


def fuzz_bounds(fdp):
    rational = fdp.ConsumeBool()
    count = fdp.ConsumeIntInRange(0, 21)
    points = control_points(fdp, count)
    weights = weights_for(fdp, count) if rational else None
    name = "rational_bezier_curve_bounds" if rational else "bezier_curve_bounds"
    args = [points] + ([weights] if rational else [])
    if fdp.ConsumeIntInRange(0, 40) == 0:
        args = args[:-1] if fdp.ConsumeBool() else args + [None]
    description = "%s(*%s)" % (name, shown(args))

    def compute():
        if len(args) != (2 if rational else 1):
            raise TypeError("count")
        model.bounds_checks(points, weights)

    expected = modelled(compute)
    got = run(getattr(Arcwright, name), args)
    if expected[0] == "value" and got[0] == "value":
        check_box(description, got[1], points, weights)
        return
    check(description, got, expected)


def point_argument(fdp):
    kind = fdp.ConsumeIntInRange(0, 9)
    if kind <= 4:
        return [fdp.ConsumeFloatInRange(-3000.0, 3000.0),
                fdp.ConsumeFloatInRange(-3000.0, 3000.0)]
    if kind == 5:
        return (any_float(fdp), fdp.ConsumeIntInRange(-(2**70), 2**70))
    if kind == 6:
        return [parameter(fdp), coordinate(fdp)]
    if kind == 7:
        return [any_float(fdp)] * fdp.ConsumeIntInRange(0, 3)
    return fdp.PickValueInList([5, None, "xy", {1, 2}, ["1.5", "2"],
                                ["x", 1], (1e308, -1e308), [10**400, 0]])


def check_nearest(description, result, points, weights, point, tolerance):
    """[t, distance]: t single precision in [0, 1], the distance a float;
    for small curves, t's exact point within the tolerance of the least
    distance and the distance its own within 2**-40 M'."""
    if not (type(result) is list and len(result) == 2
            and all(type(v) is float for v in result)
            and model.f32(result[0]) == result[0] and 0.0 <= result[0] <= 1.0):
        raise Mismatch("%s: result %s" % (description, shown(result)))
    if len(points) > 4:
        return
    x, y = float(point[0]), float(point[1])
    low, _ = model.least_distance(points, weights, (x, y))
    squared = model.exact_squared_distance(points, weights, (x, y), result[0])
    magnitude = max([abs(c) for p in model.converted_points(points) for c in p]
                    + [abs(x), abs(y)])
    allowance = Fraction(magnitude) / 2**40
    near = Fraction(result[1]) if math.isfinite(result[1]) else None
    if (squared > (low + Fraction(tolerance)) ** 2 or near is None
            or not (max(near - allowance, 0) ** 2 <= squared
                    <= (near + allowance) ** 2)):
        raise Mismatch("%s: %s against a least distance of %s"
                       % (description, shown(result), float(low)))


def fuzz_nearest(fdp):
    rational = fdp.ConsumeBool()
    count = fdp.ConsumeIntInRange(0, 21)
    points = control_points(fdp, count)
    weights = weights_for(fdp, count) if rational else None
    point = point_argument(fdp)
    limit = tolerance(fdp)
    name = ("rational_bezier_curve_nearest" if rational
            else "bezier_curve_nearest")
    args = [points] + ([weights] if rational else []) + [point, limit]
    if fdp.ConsumeIntInRange(0, 40) == 0:
        args = args[:-1] if fdp.ConsumeBool() else args + [None]
    description = "%s(*%s)" % (name, shown(args))

    def compute():
        if len(args) != (4 if rational else 3):
            raise TypeError("count")
        converted = convert_tolerance(limit)
        model.nearest_checks(points, weights, point, converted)
        return converted

    expected = modelled(compute)
    got = run(getattr(Arcwright, name), args)
    if expected[0] == "value" and got[0] == "error" and \
            type(got[1]) is ValueError and ("finer than" in str(got[1]) or
                                             "pieces" in str(got[1])):
        # The search's own refusals, which the model does not reproduce.
        return
    if expected[0] == "value" and got[0] == "value":
        check_nearest(description, got[1], points, weights, point, expected[1])
        return
    check(description, got, expected)


COLOUR_KEYWORDS = {
    "Colour": ("red", "green", "blue"),
    "ColourRGB": ("red", "green", "blue"),
    "ColourCMYK": ("c", "m", "y", "k"),
    "ColourHex": ("colour",),
}
COLOUR_MODELS = {
    "Colour": model.rgb_record,
    "ColourRGB": model.rgb_record,
    "ColourCMYK": model.cmyk_record,
    "ColourHex": model.hex_record,
}


def colour_value(fdp, hexadecimal):
    if hexadecimal:
        kind = fdp.ConsumeIntInRange(0, 9)
        text = fdp.ConsumeBytes(fdp.PickValueInList([7, 7, 7, 7, 0, 1, 6, 8, 9]))
        if kind == 0:
            return Text(text)
        if kind == 1:
            return fdp.PickValueInList([text.decode("latin-1"), None,
                                        bytearray(text), 7])
        return text
    kind = fdp.ConsumeIntInRange(0, 7)
    if kind <= 3:
        return fdp.ConsumeIntInRange(-300, 300)
    if kind == 4:
        return fdp.ConsumeIntInRange(-(2**31), 2**31 - 1)
    if kind == 5:
        return fdp.PickValueInList([2**31, -(2**31) - 1, 2**64])
    if kind == 6:
        return Int(fdp.ConsumeIntInRange(-300, 300))
    return fdp.PickValueInList([True, 1.5, "1", None, Index(5)])


def record(colour):
    return (colour.red, colour.green, colour.blue, colour.colour)


def fuzz_colour(fdp):
    name = fdp.PickValueInList(sorted(COLOUR_KEYWORDS))
    names = COLOUR_KEYWORDS[name]
    hexadecimal = name == "ColourHex"
    args = [colour_value(fdp, hexadecimal)
            for _ in range(fdp.ConsumeIntInRange(0, len(names) + 1))]
    kwargs = {}
    for _ in range(fdp.ConsumeIntInRange(0, 2)):
        key = fdp.PickValueInList(list(names) + ["alpha"])
        kwargs[key] = colour_value(fdp, hexadecimal)
    colour_type = getattr(Tintwell, name)
    description = "%s(*%s, **%s)" % (name, shown(args), shown(kwargs))
    expected = modelled(lambda: COLOUR_MODELS[name](args, kwargs))
    got = run(lambda *a, **k: record(colour_type(*a, **k)), args, kwargs)
    check(description, got, expected)
    # Initialising an existing object again: the same record on success, and
    # no change at all on failure.
    colour = colour_type(*([7] if name != "ColourHex" else [b"#123456"]))
    before = record(colour)
    got = run(lambda *a, **k: (colour.__init__(*a, **k), record(colour))[1],
              args, kwargs)
    check(description + ".__init__ again", got, expected)
    if expected[0] != "value" and record(colour) != before:
        raise Mismatch("%s: a failed __init__ changed %r into %r"
                       % (description, before, record(colour)))


TARGETS = [fuzz_combinatorics, fuzz_curve, fuzz_curve, fuzz_polyline,
           fuzz_colour, fuzz_bounds, fuzz_nearest]


def test_one_input(data):
    fdp = atheris.FuzzedDataProvider(data)
    with warnings.catch_warnings():
        # Float coordinates warn: as errors, the warning ends the call.
        warnings.simplefilter("error" if fdp.ConsumeIntInRange(0, 7) == 0
                              else "ignore", DeprecationWarning)
        fdp.PickValueInList(TARGETS)(fdp)


def main():
    atheris.Setup(sys.argv, test_one_input)
    atheris.Fuzz()


if __name__ == "__main__":
    main()
