"""Sampling into a float32 array against the list form, the floor that
writes into the buffer, and the peer's evaluate_multi on a curve built
beforehand; the parameters are a float64 array for every contender. Without
numpy there are no such rows."""

import Arcwright

from context import SAMPLES, control_points

# Parameters and control point counts of the rows that sample into a buffer:
# every count at the list form's 100 parameters, for the plot, and two at a
# scale where the call's fixed cost no longer shows.
INTO_ROWS = ((SAMPLES, range(2, 21)), (100000, (4, 20)))


def rows(context):
    floor, np, bezier = context.floor, context.numpy, context.bezier
    if np is None:
        return
    for samples, counts in INTO_ROWS:
        ts = np.linspace(0.0, 1.0, samples)
        out = np.empty(2 * samples, dtype=np.float32)
        for count in counts:
            points = control_points(count)
            contenders = {
                "module": (Arcwright.bezier_curve_points_into, (ts, points, out)),
                "floor": (floor.sample_into, (ts, points, out)),
                "list form": (Arcwright.bezier_curve_points, (ts, points)),
            }
            if bezier is not None:
                contenders["bezier call alone"] = (
                    context.built_curve(points).evaluate_multi, (ts,))
            yield ("bezier_curve_points_into",
                   "bezier_curve_points_into, %d parameters, %d points, "
                   "float32 out" % (samples, count), contenders)
    ts = np.linspace(0.0, 1.0, SAMPLES)
    out = np.empty(2 * SAMPLES, dtype=np.float32)
    for count in (4, 20):
        points = control_points(count)
        weights = [1.0 + k % 3 for k in range(count)]
        yield ("rational_bezier_curve_points_into",
               "rational_bezier_curve_points_into, %d parameters, %d points, "
               "float32 out" % (SAMPLES, count), {
                   "module": (Arcwright.rational_bezier_curve_points_into,
                              (ts, points, weights, out)),
                   "list form": (Arcwright.rational_bezier_curve_points,
                                 (ts, points, weights)),
               })
