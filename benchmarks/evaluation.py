"""Single calls: factorial, binomial coefficient and Bernstein basis against
the standard library, and bezier_curve of 2 to 20 points against pure Python
and the peers."""

import math

import Arcwright

from context import Statement, control_points

BERNSTEIN_EXPRESSION = Statement("math.comb(19, 7) * (1 - t) ** 12 * t ** 7",
                                 math=math, t=0.3)


def py_bezier(t, points):
    """The idiomatic pure-Python Bernstein sum."""
    n = len(points) - 1
    x = y = 0.0
    for i, (px, py) in enumerate(points):
        b = math.comb(n, i) * t**i * (1 - t) ** (n - i)
        x += px * b
        y += py * b
    return [x, y]


def numpy_bezier(np):
    def evaluate(t, points):
        array = np.asarray(points, dtype=float)
        n = len(array) - 1
        i = np.arange(n + 1)
        comb = np.array([math.comb(n, k) for k in i], dtype=float)
        return (comb * t**i * (1 - t) ** (n - i) @ array).tolist()

    return evaluate


def bezier_package(bezier, np):
    def evaluate(t, points):
        nodes = np.asfortranarray(np.asarray(points, dtype=float).T)
        return bezier.Curve(nodes, degree=len(points) - 1).evaluate(t)[:, 0].tolist()

    return evaluate


def rows(context):
    floor, np, bezier = context.floor, context.numpy, context.bezier
    yield ("combinatorics", "factorial(20)", {
        "module": (Arcwright.factorial, (20,)),
        "floor": (floor.fast_parse_int, (20,)),
        "reference": (math.factorial, (20,)),
    })
    yield ("combinatorics", "combination(20, 10)", {
        "module": (Arcwright.combination, (20, 10)),
        "floor": (floor.fast_parse_two_ints, (20, 10)),
        "reference": (math.comb, (20, 10)),
    })
    yield ("combinatorics", "bernstein_polynomial(7, 19, t)", {
        "module": (Arcwright.bernstein_polynomial, (7, 19, 0.3)),
        "floor": (floor.fast_parse_basis, (7, 19, 0.3)),
        "pow floor": (floor.basis_value, (7, 19, 0.3)),
        "reference": BERNSTEIN_EXPRESSION,
    })
    for count in range(2, 21):
        points = control_points(count)
        contenders = {
            "module": (Arcwright.bezier_curve, (0.3, points)),
            "floor": (floor.fast_read_curve, (0.3, points)),
            "reference": (py_bezier, (0.3, points)),
        }
        if count >= 6:
            contenders["pow floor"] = (floor.fast_basis_curve, (0.3, points))
        if np is not None:
            contenders["numpy"] = (numpy_bezier(np), (0.3, points))
            if bezier is not None:
                contenders["bezier"] = (bezier_package(bezier, np), (0.3, points))
        yield ("bezier_curve", "bezier_curve, %d points" % count, contenders)
