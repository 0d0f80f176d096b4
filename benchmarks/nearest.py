"""bezier_curve_nearest and its rational counterpart, at a tolerance of
2**-14 of the largest coordinate magnitude, against the table users sample
before refining it (bezier_curve_points at 100 parameters, which a loop
sends to the wrong branch)."""

import Arcwright

from bounds import PARAMETERS
from context import control_points

# A point among the control points of control_points(count).
POINTS = {4: [60, 10], 20: [350, 40]}


def tolerance_for(points, point):
    largest = max(max(abs(c) for p in points for c in p),
                  max(abs(c) for c in point))
    return 2.0**-14 * largest


def rows(context):
    for count in (4, 20):
        points = control_points(count)
        point = POINTS[count]
        tolerance = tolerance_for(points, point)
        yield ("nearest", "bezier_curve_nearest, %d points" % count, {
            "module": (Arcwright.bezier_curve_nearest,
                       (points, point, tolerance)),
            "100 parameters": (Arcwright.bezier_curve_points,
                               (PARAMETERS, points)),
        })
    for count in (4, 20):
        points = control_points(count)
        weights = [1.0 + k % 3 for k in range(count)]
        point = POINTS[count]
        tolerance = tolerance_for(points, point)
        yield ("nearest", "rational_bezier_curve_nearest, %d points" % count, {
            "module": (Arcwright.rational_bezier_curve_nearest,
                       (points, weights, point, tolerance)),
            "100 parameters": (Arcwright.rational_bezier_curve_points,
                               (PARAMETERS, points, weights)),
        })
