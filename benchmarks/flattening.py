"""Segment counts of the polyline functions against a greedy reference, and
against Wang's uniform count and midpoint subdivision, on a fixed set of
curves: quadratic arcs, cusps, loops, rational arcs, straight lines and
curves of 2 to 20 random control points with coordinates up to +-1000, at
tolerances from 0.1 to 2.

The greedy reference takes, from each breakpoint, the longest piece (the
largest single-precision end, by bisection over the floats) whose true
largest distance to its chord is within the tolerance. That distance is
measured in double on 257 evenly spaced points of the piece and then on 129
points around the farthest of them, which is accurate to far below the
tolerances here, though not a proof. Slow, but it is a benchmark.
"""

import math
import random
import struct

import numpy as np

import Arcwright

TOLERANCES = (0.1, 0.5, 2.0)


def affine(points, angle, scale, shift):
    c, s = math.cos(angle) * scale, math.sin(angle) * scale
    return [[round(c * x - s * y + shift[0]), round(s * x + c * y + shift[1])]
            for x, y in points]


def arc(angle, radius):
    """A circular arc of `angle` as a rational quadratic."""
    half = angle / 2
    ends = [[radius * math.cos(-half), radius * math.sin(-half)],
            [radius / math.cos(half), 0.0],
            [radius * math.cos(half), radius * math.sin(half)]]
    return [[round(x), round(y)] for x, y in ends], [1.0, math.cos(half), 1.0]


def curves():
    """(kind, control points, weights or None), the same every run."""
    chosen = random.Random(21)

    def coordinate():
        return chosen.randint(-1000, 1000)

    found = []
    for _ in range(6):
        found.append(("quadratic arc", [[coordinate(), coordinate()]
                                        for _ in range(3)], None))
    cusp = [[0, 0], [1000, 1000], [0, 1000], [1000, 0]]
    loop = [[0, 0], [1500, 1000], [-500, 1000], [1000, 0]]
    for k in range(4):
        where = (chosen.randint(-200, 200), chosen.randint(-200, 200))
        found.append(("cusp", affine(cusp, k * 0.7, 0.6 + 0.1 * k, where), None))
        found.append(("loop", affine(loop, k * 0.9, 0.4 + 0.1 * k, where), None))
    for angle, radius in [(math.pi / 2, 1000), (2.5, 600), (1.0, 900),
                          (3.0, 300)]:
        points, weights = arc(angle, radius)
        found.append(("rational arc", points, weights))
    for _ in range(3):
        points = [[coordinate(), coordinate()] for _ in range(4)]
        weights = [chosen.uniform(0.25, 4.0) for _ in range(4)]
        found.append(("rational arc", points, weights))
    found.append(("straight line", [[-1000, -300], [1000, 700]], None))
    found.append(("straight line", [[-900, 0], [-100, 0], [400, 0], [900, 0]],
                  None))
    for count in (2, 3, 4, 5, 6, 8, 10, 12, 14, 16, 18, 20):
        found.append(("random %d points" % count,
                      [[coordinate(), coordinate()] for _ in range(count)],
                      None))
    return found


def basis_matrix(degree, ts):
    i = np.arange(degree + 1)
    comb = np.array([math.comb(degree, k) for k in i], dtype=float)
    t = ts[:, None]
    return comb * t**i * (1 - t) ** (degree - i)


def evaluate(points, weights, ts):
    array = np.asarray(points, dtype=float)
    basis = basis_matrix(len(points) - 1, np.asarray(ts, dtype=float))
    if weights is None:
        return basis @ array
    w = np.asarray(weights, dtype=float)
    weighted = basis * w
    return (weighted @ array) / weighted.sum(axis=1)[:, None]


def distances(points, weights, a, b, ts):
    ends = evaluate(points, weights, [a, b])
    sample = evaluate(points, weights, ts)
    start, chord = ends[0], ends[1] - ends[0]
    length2 = chord @ chord
    along = (sample - start) @ chord / length2 if length2 > 0 else 0 * ts
    nearest = start + np.clip(along, 0, 1)[:, None] * chord
    return np.hypot(*(sample - nearest).T)


def deviation(points, weights, a, b):
    """The largest distance of the piece [a, b] from its chord."""
    ts = np.linspace(a, b, 257)
    coarse = distances(points, weights, a, b, ts)
    k = int(np.argmax(coarse))
    fine = np.linspace(ts[max(k - 1, 0)], ts[min(k + 1, 256)], 129)
    return max(coarse[k], distances(points, weights, a, b, fine).max())


def float_bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def bits_float(bits):
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def greedy(points, weights, tolerance):
    a, count = 0.0, 0
    while a < 1.0:
        if deviation(points, weights, a, 1.0) <= tolerance:
            return count + 1
        low, high = float_bits(a), float_bits(1.0)
        while high - low > 1:
            middle = (low + high) // 2
            if deviation(points, weights, a, bits_float(middle)) <= tolerance:
                low = middle
            else:
                high = middle
        a = bits_float(max(low, float_bits(a) + 1))
        count += 1
    return count


def wang(points, weights, tolerance):
    """Wang's uniform count; for a rational curve, of the numerator relative
    to the control point of the largest weight, over the least weight."""
    n = len(points) - 1
    w = [1.0] * (n + 1) if weights is None else weights
    origin = points[w.index(max(w))]
    h = [(wk * (x - origin[0]), wk * (y - origin[1]))
         for (x, y), wk in zip(points, w)]
    bend = max((math.hypot(h[i][0] - 2 * h[i + 1][0] + h[i + 2][0],
                           h[i][1] - 2 * h[i + 1][1] + h[i + 2][1])
                for i in range(n - 1)), default=0.0)
    return max(1, math.ceil(math.sqrt(n * (n - 1) * bend / (8 * tolerance * min(w)))))


def midpoint_split(controls):
    level, left, right = list(controls), [controls[0]], [controls[-1]]
    while len(level) > 1:
        level = [tuple((p + q) / 2 for p, q in zip(a, b))
                 for a, b in zip(level, level[1:])]
        left.append(level[0])
        right.append(level[-1])
    return left, right[::-1]


def polygon_within(controls, tolerance):
    projected = np.array([(x / w, y / w) for x, y, w in controls])
    start, chord = projected[0], projected[-1] - projected[0]
    length2 = chord @ chord
    along = (projected - start) @ chord / length2 if length2 > 0 else 0 * projected[:, 0]
    nearest = start + np.clip(along, 0, 1)[:, None] * chord
    return np.hypot(*(projected - nearest).T).max() <= tolerance


def midpoint(points, weights, tolerance):
    """Halving until each piece's control polygon lies within the tolerance
    of its chord (the curve lies in the polygon's hull)."""
    w = [1.0] * len(points) if weights is None else weights
    pending = [[(x * wk, y * wk, wk) for (x, y), wk in zip(points, w)]]
    count = 0
    while pending:
        controls = pending.pop()
        if polygon_within(controls, tolerance) or len(pending) > 1 << 20:
            count += 1
        else:
            pending += midpoint_split(controls)
    return count


def ours(points, weights, tolerance):
    if weights is None:
        ts = Arcwright.bezier_curve_polyline_parameters(points, tolerance)
    else:
        ts = Arcwright.rational_bezier_curve_polyline_parameters(
            points, weights, tolerance)
    return len(ts) - 1


def segment_counts():
    """One row per curve and tolerance: kind, degree, tolerance and the
    counts of the module, the greedy reference, Wang and midpoint."""
    rows = []
    for kind, points, weights in curves():
        for tolerance in TOLERANCES:
            rows.append({
                "kind": kind, "points": len(points), "tolerance": tolerance,
                "module": ours(points, weights, tolerance),
                "greedy": greedy(points, weights, tolerance),
                "wang": wang(points, weights, tolerance),
                "midpoint": midpoint(points, weights, tolerance),
            })
    return rows


def summary(rows):
    """Average and worst ratios to the greedy reference."""
    def ratios(name, rows):
        return [row[name] / row["greedy"] for row in rows]

    four = [row for row in rows if row["greedy"] >= 4]
    return {
        "module average": sum(ratios("module", rows)) / len(rows),
        "module worst (greedy >= 4)": max(ratios("module", four)),
        "module worst": max(ratios("module", rows)),
        "wang average": sum(ratios("wang", rows)) / len(rows),
        "midpoint average": sum(ratios("midpoint", rows)) / len(rows),
        "module segments": sum(row["module"] for row in rows),
        "greedy segments": sum(row["greedy"] for row in rows),
    }


def markdown(rows):
    lines = ["| curve | points | tolerance | module | greedy | module / greedy"
             " | Wang | midpoint |", "|---|---|---|---|---|---|---|---|"]
    for row in rows:
        lines.append("| %s | %d | %g | %d | %d | %.2f | %d | %d |" % (
            row["kind"], row["points"], row["tolerance"], row["module"],
            row["greedy"], row["module"] / row["greedy"], row["wang"],
            row["midpoint"]))
    totals = summary(rows)
    lines.append("")
    lines.append(
        "Against the greedy reference: the module %.3f× on average, at worst "
        "%.3f× where the reference needs four or more segments (%.3f× over "
        "all); Wang's count %.2f× and midpoint subdivision %.2f× on average. "
        "Segments in all: the module %d, the reference %d." % (
            totals["module average"], totals["module worst (greedy >= 4)"],
            totals["module worst"], totals["wang average"],
            totals["midpoint average"], totals["module segments"],
            totals["greedy segments"]))
    return "\n".join(lines)


if __name__ == "__main__":
    print(markdown(segment_counts()))
