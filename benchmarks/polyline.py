"""bezier_curve_polyline and its rational counterpart against
bezier_curve_points at the polyline's own parameters, their floor; the
segment counts are benchmarks/flattening.py's."""

import math

import Arcwright

from context import control_points

# (label, control points, weights, segments wanted): the tolerance is the one
# of TOLERANCE_STEPS whose polyline comes nearest to that many segments.
CUBIC = [[0, 0], [300, 900], [700, -900], [1000, 0]]
POLYLINE_CASES = (
    [("cubic", CUBIC, None, wanted) for wanted in (10, 30, 60, 100)]
    + [("20 points", None, None, wanted) for wanted in (10, 20, 30, 60, 100)]
    + [("rational quarter circle", [[1000, 0], [1000, 1000], [0, 1000]],
        [1.0, math.sqrt(0.5), 1.0], 30)])
TOLERANCE_STEPS = [0.01 * 1.25**k for k in range(40)]


def polyline_call(points, weights):
    if weights is None:
        return (lambda tolerance: Arcwright.bezier_curve_polyline(points, tolerance),
                lambda ts: (Arcwright.bezier_curve_points, (ts, points)),
                Arcwright.bezier_curve_polyline_parameters, (points,))
    return (lambda tolerance: Arcwright.rational_bezier_curve_polyline(
                points, weights, tolerance),
            lambda ts: (Arcwright.rational_bezier_curve_points,
                        (ts, points, weights)),
            Arcwright.rational_bezier_curve_polyline_parameters,
            (points, weights))


def rows(context):
    """The floor extension is not needed: the floor is the module's own
    sampling."""
    for label, points, weights, wanted in POLYLINE_CASES:
        points = points or control_points(20)
        _, sampled, parameters, curve = polyline_call(points, weights)
        tolerance = min(TOLERANCE_STEPS, key=lambda tolerance: abs(
            len(parameters(*curve, tolerance)) - 1 - wanted))
        ts = parameters(*curve, tolerance)
        name = ("rational_bezier_curve_polyline" if weights
                else "bezier_curve_polyline")
        yield ("polyline", "%s, %s, tolerance %.3g, %d segments" % (
            name, label, tolerance, len(ts) - 1), {
                "module": ((Arcwright.rational_bezier_curve_polyline,
                            (points, weights, tolerance)) if weights else
                           (Arcwright.bezier_curve_polyline, (points, tolerance))),
                "floor": sampled(ts),
                "parameters": (parameters, curve + (tolerance,)),
            })
