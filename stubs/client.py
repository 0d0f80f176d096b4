"""A client of both modules for the type checker.

The right uses must check clean; each wrong use carries the ignore it needs,
and `--warn-unused-ignores` fails the check if the stubs stop refusing it.
Run: python3 -m mypy --strict --warn-unused-ignores stubs/client.py
"""

from array import array
from decimal import Decimal
from typing import List

import Arcwright
import Tintwell


class Index:
    def __index__(self) -> int:
        return 3


def curves() -> List[float]:
    whole: int = Arcwright.factorial(20) + Arcwright.combination(20, 10)
    basis: float = Arcwright.bernstein_polynomial(1, 3, 0.1)
    ints = Arcwright.bezier_curve(0.25, [[0, 0], [10, 5], [20, 0]])
    floats = Arcwright.bezier_curve(0.5, [[0.5, 1.5], [2.0, 3.0]])
    indexed = Arcwright.bezier_curve(0.5, [[Index(), Index()]])
    decimals = Arcwright.bezier_curve(0.5, [[Decimal(1), Decimal(2)]])
    rational = Arcwright.rational_bezier_curve(0.5, [[0, 0], [10, 0]], [1.0, 2.0])
    sampled: List[List[float]] = Arcwright.bezier_curve_points(
        [0.0, 0.5, 1], [[0, 0], [10, 5], [20, 0]]
    )
    buffered = Arcwright.bezier_curve_points(array("d", [0.25]), [[0, 0], [1, 1]])
    generated = Arcwright.rational_bezier_curve_points(
        (k / 4 for k in range(5)), [[0, 0], [10, 0]], [1.0, 2.0]
    )
    written: "array[float]" = Arcwright.bezier_curve_points_into(
        array("d", [0.0, 0.5]), [[0, 0], [10, 5]], array("f", [0.0] * 4)
    )
    viewed = Arcwright.rational_bezier_curve_points_into(
        [0.0, 0.5], [[0, 0], [10, 0]], [1.0, 2.0],
        memoryview(bytearray(32)).cast("d"),
    )
    ts: List[float] = Arcwright.bezier_curve_polyline_parameters(
        [[0, 0], [10, 5], [20, 0]], 0.5
    )
    drawn = Arcwright.bezier_curve_polyline([[0, 0], [10, 5], [20, 0]], 1)
    arc = Arcwright.rational_bezier_curve_polyline(
        [[10, 0], [10, 10], [0, 10]], [1.0, 0.7, 1.0], Index()
    )
    arc_ts = Arcwright.rational_bezier_curve_polyline_parameters(
        [[10, 0], [10, 10], [0, 10]], [1.0, 0.7, 1.0], 0.25
    )
    box: List[float] = Arcwright.bezier_curve_bounds([[0, 0], [10, 5], [20, 0]])
    arc_box = Arcwright.rational_bezier_curve_bounds(
        [[10, 0], [10, 10], [0, 10]], [1.0, 0.7, 1.0]
    )
    picked: List[float] = Arcwright.bezier_curve_nearest(
        [[0, 0], [10, 5], [20, 0]], (10, 1.5), 0.01
    )
    arc_picked = Arcwright.rational_bezier_curve_nearest(
        [[10, 0], [10, 10], [0, 10]], [1.0, 0.7, 1.0], [0.5, Index()], 1
    )
    length: float = Arcwright.bezier_curve_length([[0, 0], [10, 5], [20, 0]], 0.5)
    arc_length = Arcwright.rational_bezier_curve_length(
        [[10, 0], [10, 10], [0, 10]], [1.0, 0.7, 1.0], Index()
    )
    marks: List[float] = Arcwright.bezier_curve_length_parameters(
        [[0, 0], [10, 5], [20, 0]], [0, 1.5, length / 2], 0.5
    )
    arc_marks = Arcwright.rational_bezier_curve_length_parameters(
        [[10, 0], [10, 10], [0, 10]], [1.0, 0.7, 1.0], array("d", [0.0, 5.0]), 1
    )
    flat = [value for points in (sampled, buffered, generated, drawn, arc)
            for p in points for value in p] + ts + arc_ts + list(written) + \
        box + arc_box + picked + arc_picked + [
        float(v) for v in viewed.tolist()] + [length, arc_length] + marks + \
        arc_marks
    try:
        Arcwright.bezier_curve(0.5, [])
    except Arcwright.GraphicsError as error:
        print(error.args)
    return [whole + basis] + ints + floats + indexed + decimals + rational + flat


def wrong_curves() -> None:
    Arcwright.factorial(2.5)  # type: ignore[arg-type]
    Arcwright.factorial(x=3)  # type: ignore[call-arg]
    Arcwright.bezier_curve(0.5, [(0, 0), (1, 1)])  # type: ignore[arg-type]
    Arcwright.bezier_curve(0.5, [["a", "b"]])  # type: ignore[type-var]
    Arcwright.rational_bezier_curve(0.5, [[0, 0]], (1.0,))  # type: ignore[arg-type]
    text: str = Arcwright.bezier_curve(0.5, [[0, 0]])  # type: ignore[assignment]
    Arcwright.bezier_curve_points(0.5, [[0, 0]])  # type: ignore[arg-type]
    Arcwright.bezier_curve_points(["0.5"], [[0, 0]])  # type: ignore[list-item]
    Arcwright.rational_bezier_curve_points([0.5], [[0, 0]])  # type: ignore[call-arg]
    Arcwright.bezier_curve_points_into([0.5], [[0, 0]], [0.0, 0.0])  # type: ignore[type-var]
    Arcwright.bezier_curve_points_into([0.5], [[0, 0]])  # type: ignore[call-arg]
    Arcwright.rational_bezier_curve_points_into([0.5], [[0, 0]], [1.0])  # type: ignore[call-arg]
    Arcwright.bezier_curve_points_into([0.5], [[0, 0]], out=array("f"))  # type: ignore[call-arg]
    Arcwright.bezier_curve_polyline([[0, 0]], "0.5")  # type: ignore[arg-type]
    Arcwright.bezier_curve_polyline([[0, 0]], tolerance=0.5)  # type: ignore[call-arg]
    Arcwright.rational_bezier_curve_polyline([[0, 0]], [1.0])  # type: ignore[call-arg]
    vertex: float = Arcwright.bezier_curve_polyline([[0, 0]], 1.0)[0]  # type: ignore[assignment]
    Arcwright.bezier_curve_bounds([[0, 0]], 1.0)  # type: ignore[call-arg]
    Arcwright.rational_bezier_curve_bounds([[0, 0]])  # type: ignore[call-arg]
    side: int = Arcwright.bezier_curve_bounds([[0, 0]])[0]  # type: ignore[assignment]
    Arcwright.bezier_curve_nearest([[0, 0]], 5, 1.0)  # type: ignore[arg-type]
    Arcwright.bezier_curve_nearest([[0, 0]], {1, 2}, 1.0)  # type: ignore[arg-type]
    Arcwright.bezier_curve_nearest([[0, 0]], (1, 2, 3), 1.0)  # type: ignore[arg-type]
    Arcwright.bezier_curve_nearest([[0, 0]], [0, 0], tolerance=1.0)  # type: ignore[call-arg]
    Arcwright.rational_bezier_curve_nearest([[0, 0]], [1.0], [0, 0])  # type: ignore[call-arg]
    Arcwright.bezier_curve_length([[0, 0]], "0.5")  # type: ignore[arg-type]
    Arcwright.bezier_curve_length([[0, 0]], tolerance=0.5)  # type: ignore[call-arg]
    Arcwright.rational_bezier_curve_length([[0, 0]], [1.0])  # type: ignore[call-arg]
    Arcwright.bezier_curve_length_parameters([[0, 0]], 5.0, 0.5)  # type: ignore[arg-type]
    Arcwright.bezier_curve_length_parameters([[0, 0]], ["5"], 0.5)  # type: ignore[list-item]
    Arcwright.rational_bezier_curve_length_parameters([[0, 0]], [1.0], [0.5])  # type: ignore[call-arg]
    marked: float = Arcwright.bezier_curve_length_parameters([[0, 0]], [0.0], 1.0)  # type: ignore[assignment]


def colours() -> List[str]:
    made = [
        Tintwell.Colour(10, 11, 12),
        Tintwell.ColourRGB(255, green=128),
        Tintwell.ColourCMYK(50, 0, 100, k=0),
        Tintwell.ColourHex(b"#ff8000"),
        Tintwell.ColourHex(colour=b"#FF8000"),
    ]
    channels: List[int] = [c.red + c.green + c.blue for c in made]
    print(channels, Tintwell.GraphicsError.__name__)
    return [c.colour for c in made]


def wrong_colours() -> None:
    Tintwell.ColourHex("#ff8000")  # type: ignore[arg-type]
    Tintwell.ColourRGB(1.5)  # type: ignore[arg-type]
    Tintwell.ColourCMYK(cyan=1)  # type: ignore[call-arg]
    rgb = Tintwell.ColourRGB()
    rgb.red = 3  # type: ignore[misc]

    class Sub(Tintwell.Colour):  # type: ignore[misc]
        pass


if __name__ == "__main__":
    print(curves(), colours())
