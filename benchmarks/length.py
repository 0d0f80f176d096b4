"""bezier_curve_length and its rational counterpart against the peer
bezier's Curve.length on a curve built beforehand, and the length
parameters at 100 lengths k L / 99 against one length call; the pieces the
walk accepts, and the peer's own error against the exact length."""

import math
import os
import sys

import Arcwright

from context import HERE, Statement, control_points

CUBIC = [[0, 0], [300, 900], [700, -900], [1000, 0]]
QUARTER = ([[1000, 0], [1000, 1000], [0, 1000]], [1.0, math.sqrt(0.5), 1.0])
RATIONAL_CUBIC = (CUBIC, [2.0, 0.5, 3.0, 1.0])
# The tolerance over the largest coordinate magnitude.
SHARES = [("2**-14", 2.0**-14), ("2**-20", 2.0**-20)]
# The peer's error is measured on these, cusps included.
ERROR_CURVES = [
    ("cubic", CUBIC),
    ("20 points", control_points(20)),
    ("cusp", [[0, 0], [1000, 1000], [0, 1000], [1000, 0]]),
    ("near cusp", [[0, 0], [1000, 1000], [1, 1000], [1000, 0]]),
    ("loop", [[0, 0], [1500, 1000], [-500, 1000], [1000, 0]]),
    ("turning back", [[0, 0], [1000, 0], [-400, 0], [300, 0]]),
]


def magnitude(points):
    return max(max(abs(x), abs(y)) for x, y in points)


def cases():
    """(label, control points, weights or None, tolerance)."""
    for share_label, share in SHARES:
        for label, points in [("cubic", CUBIC), ("20 points", control_points(20))]:
            yield label, points, None, share_label, share * magnitude(points)
        for label, (points, weights) in [("rational quarter circle", QUARTER),
                                         ("rational cubic", RATIONAL_CUBIC)]:
            yield label, points, weights, share_label, share * magnitude(points)


def calls(points, weights, tolerance):
    if weights is None:
        length = Arcwright.bezier_curve_length(points, tolerance)
        lengths = [k * length / 99 for k in range(99)] + [length]
        return ((Arcwright.bezier_curve_length, (points, tolerance)),
                (Arcwright.bezier_curve_length_parameters,
                 (points, lengths, tolerance)))
    length = Arcwright.rational_bezier_curve_length(points, weights, tolerance)
    lengths = [k * length / 99 for k in range(99)] + [length]
    return ((Arcwright.rational_bezier_curve_length,
             (points, weights, tolerance)),
            (Arcwright.rational_bezier_curve_length_parameters,
             (points, weights, lengths, tolerance)))


def label_of(label, weights, share_label):
    name = "rational_bezier_curve_length" if weights else "bezier_curve_length"
    return "%s, %s, tolerance %s M" % (name, label, share_label)


def rows(context):
    for label, points, weights, share_label, tolerance in cases():
        length, parameters = calls(points, weights, tolerance)
        contenders = {"module": length, "parameters": parameters}
        if weights is None and context.bezier is not None:
            contenders["bezier Curve.length"] = Statement(
                "curve.length", curve=context.built_curve(points))
        yield "length", label_of(label, weights, share_label), contenders


def _exact():
    """The tests' high-precision reference (decimal arithmetic, 40
    digits)."""
    sys.path.insert(0, os.path.join(HERE, os.pardir, "tests"))
    import reference

    return reference.ExactCurve


# A model of the module's walk in double precision, with its acceptance
# rules (length.cpp, items 3, 4 and 6) less their rounding slack, which only
# counts the pieces: for the rows here it gives the counts an instrumented
# build of the module reports.

def _halves(controls, degree):
    level = [tuple(c) for c in controls]
    left, right = [level[0]], [level[-1]]
    for _ in range(degree):
        level = [tuple(0.5 * p + 0.5 * q for p, q in zip(a, b))
                 for a, b in zip(level, level[1:])]
        left.append(level[0])
        right.append(level[-1])
    return left, right[::-1]


def _speed_bound(hodograph, h):
    m = len(hodograph) - 1
    sx = sum(x for x, _ in hodograph)
    sy = sum(y for _, y in hodograph)
    length = math.hypot(sx, sy)
    if length == 0:
        return math.inf
    s = min((x * sx + y * sy) / length for x, y in hodograph)
    if s <= 0:
        return math.inf
    rho, diffs = [0.0], list(hodograph)
    for k in range(1, 7):
        diffs = [(b[0] - a[0], b[1] - a[1]) for a, b in zip(diffs, diffs[1:])]
        rho.append(math.comb(m, k) * max(math.hypot(*d) for d in diffs) / s
                   if diffs else 0.0)
    y = [0.0] + [2 * rho[k] + sum(rho[i] * rho[k - i] for i in range(1, k))
                 for k in range(1, 7)]
    g = [0.0] * 7
    for k in range(1, 7):
        g[k] = 0.5 * (y[k] + sum(g[i] * g[k - i] for i in range(1, k)))
    return h * g[6] * s / 2688


def model_pieces(points, weights, tolerance):
    tau = tolerance * 31 / 64
    if weights is None:
        n = len(points) - 1
        root = [(n * (b[0] - a[0]), n * (b[1] - a[1]))
                for a, b in zip(points, points[1:])]
    else:
        root = [(w * x, w * y, w) for (x, y), w in zip(points, weights)]

    def error(controls, h):
        if weights is None:
            polygon = sum(math.hypot(x, y) for x, y in controls)
            chord = math.hypot(sum(x for x, _ in controls),
                               sum(y for _, y in controls))
            bracket = 0.5 * (polygon - chord) * h / len(controls)
            return min(bracket, _speed_bound(controls, h)), 0.0, 0.0
        projected = [(x / w, y / w) for x, y, w in controls]
        polygon = sum(math.hypot(b[0] - a[0], b[1] - a[1])
                      for a, b in zip(projected, projected[1:]))
        chord = math.hypot(projected[-1][0] - projected[0][0],
                           projected[-1][1] - projected[0][1])
        return 0.5 * (polygon - chord), 0.5 * (polygon + chord), polygon

    # Lambda, the whole control polygon's length.
    bound = error(root, 1.0)[2]
    pieces, waiting = 0, [(root, 1.0)]
    while waiting:
        controls, h = waiting.pop()
        err, estimate, _ = error(controls, h)
        limit = (tau * h if weights is None else
                 0.5 * tau * h + tau * estimate / (2 * (bound + tau)))
        if err <= limit:
            pieces += 1
        else:
            left, right = _halves(controls, len(controls) - 1)
            waiting += [(right, h / 2), (left, h / 2)]
    return pieces


def section(measure, rounds, seconds, context):
    """The length rows' times, piece counts and the peer's errors, as
    markdown."""
    all_rows = list(rows(context))
    best = measure(all_rows, rounds, seconds)
    lines = ["| case | pieces | length ns | bezier Curve.length ns | length / "
             "bezier | 100 length parameters ns | parameters / length |",
             "|---|---|---|---|---|---|---|"]
    for (label, points, weights, share_label, tolerance), times in zip(
            cases(), best):
        peer = times.get("bezier Curve.length")
        lines.append("| %s | %d | %.0f | %s | %s | %.0f | %.2f |" % (
            label_of(label, weights, share_label),
            model_pieces(points, weights, tolerance), times["module"],
            "%.0f" % peer if peer else "", "%.2f" % (times["module"] / peer)
            if peer else "", times["parameters"],
            times["parameters"] / times["module"]))
    if context.bezier is not None:
        exact_curve = _exact()
        lines += ["", "The peer's error against the exact length (the tests' "
                  "reference, 40 digits), and the module's at both "
                  "tolerances:", "",
                  "| curve | exact length | bezier error | module error at "
                  "2**-14 M | module error at 2**-20 M |", "|---|---|---|---|---|"]
        for label, points in ERROR_CURVES:
            exact = float(exact_curve(points).length(scale=1))
            peer = context.built_curve(points).length
            errors = ["%.2e" % abs(Arcwright.bezier_curve_length(
                points, share * magnitude(points)) - exact)
                for _, share in SHARES]
            lines.append("| %s | %.9f | %.2e | %s |" % (
                label, exact, abs(peer - exact), " | ".join(errors)))
    return "\n".join(lines)
