"""bezier_curve_points of 100 parameters and 2 to 20 points, as lists,
against a loop of single calls, one numpy product and the peer."""

import math

import Arcwright

from context import SAMPLES, control_points


def numpy_matrix(np):
    """The Bernstein matrix of all parameters at once, then one product."""

    def evaluate(ts, points):
        array = np.asarray(points, dtype=float)
        n = len(array) - 1
        i = np.arange(n + 1)
        t = np.asarray(ts, dtype=float)[:, None]
        comb = np.array([math.comb(n, k) for k in i], dtype=float)
        return ((comb * t**i * (1 - t) ** (n - i)) @ array).tolist()

    return evaluate


def bezier_multi(bezier, np, as_lists):
    def evaluate(ts, points):
        nodes = np.asfortranarray(np.asarray(points, dtype=float).T)
        curve = bezier.Curve(nodes, degree=len(points) - 1)
        values = curve.evaluate_multi(np.asarray(ts, dtype=float))
        return values.T.tolist() if as_lists else values

    return evaluate


def loop_of_calls(ts, points):
    curve = Arcwright.bezier_curve
    return [curve(t, points) for t in ts]


def rows(context):
    floor, np, bezier = context.floor, context.numpy, context.bezier
    ts = [k / (SAMPLES - 1) for k in range(SAMPLES)]
    for count in range(2, 21):
        points = control_points(count)
        contenders = {
            "module": (Arcwright.bezier_curve_points, (ts, points)),
            "floor": (floor.sample_curve, (ts, points)),
            "reference": (loop_of_calls, (ts, points)),
        }
        if np is not None:
            contenders["numpy"] = (numpy_matrix(np), (ts, points))
            if bezier is not None:
                contenders["bezier"] = (bezier_multi(bezier, np, False),
                                        (ts, points))
                contenders["bezier lists"] = (bezier_multi(bezier, np, True),
                                              (ts, points))
                contenders["bezier call alone"] = (
                    context.built_curve(points).evaluate_multi,
                    (np.asarray(ts, dtype=float),))
        yield ("bezier_curve_points",
               "bezier_curve_points, %d parameters, %d points" % (SAMPLES, count),
               contenders)
