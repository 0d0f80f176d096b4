"""bezier_curve_bounds and its rational counterpart against the box users
sample today (bezier_curve_points at 100 parameters, which neither holds the
curve nor is tight) and against one call of the single function."""

import Arcwright

from context import SAMPLES, control_points

PARAMETERS = [k / (SAMPLES - 1) for k in range(SAMPLES)]


def rows(context):
    """Neither the floor nor a peer: the module's own sampling is the
    yardstick."""
    for count in (4, 20):
        points = control_points(count)
        yield ("bounds", "bezier_curve_bounds, %d points" % count, {
            "module": (Arcwright.bezier_curve_bounds, (points,)),
            "100 parameters": (Arcwright.bezier_curve_points,
                               (PARAMETERS, points)),
            "one call": (Arcwright.bezier_curve, (0.3, points)),
        })
    for count in (4, 20):
        points = control_points(count)
        weights = [1.0 + k % 3 for k in range(count)]
        yield ("bounds", "rational_bezier_curve_bounds, %d points" % count, {
            "module": (Arcwright.rational_bezier_curve_bounds,
                       (points, weights)),
            "100 parameters": (Arcwright.rational_bezier_curve_points,
                               (PARAMETERS, points, weights)),
            "one call": (Arcwright.rational_bezier_curve, (0.3, points, weights)),
        })
