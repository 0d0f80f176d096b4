"""Single calls of rational_bezier_curve against the floors and pure
Python."""

import math

import Arcwright

from context import control_points


def py_rational(t, points, weights):
    n = len(points) - 1
    x = y = total = 0.0
    for i, ((px, py), w) in enumerate(zip(points, weights)):
        b = math.comb(n, i) * t**i * (1 - t) ** (n - i) * w
        x += px * b
        y += py * b
        total += b
    return [x / total, y / total]


def rows(context):
    floor = context.floor
    for count in (1, 4, 6, 10, 20):
        points = control_points(count)
        weights = [1.0 + k % 3 for k in range(count)]
        yield ("rational_bezier_curve", "rational_bezier_curve, %d points" % count, {
            "module": (Arcwright.rational_bezier_curve, (0.3, points, weights)),
            "floor": (floor.fast_read_rational, (0.3, points, weights)),
            "pow floor": (floor.fast_basis_rational, (0.3, points, weights)),
            "reference": (py_rational, (0.3, points, weights)),
        })
