"""Functions to Calculate Bezier Curves."""

from typing import List, SupportsIndex, SupportsInt, TypeVar, Union

# A control point is a list whose items 0 and 1 are its coordinates: ints,
# bools, types with __index__, or numbers with __int__ (floats truncate, with
# a DeprecationWarning). Further items are ignored.
_Coordinate = TypeVar("_Coordinate", bound=Union[SupportsIndex, SupportsInt])

class GraphicsError(Exception):
    """Raised for control points or weights the curve functions refuse."""

def factorial(x: int, /) -> int:
    """x! modulo 2**64 (1 for every x <= 1); x is a signed 32-bit int."""

def combination(n: int, k: int, /) -> int:
    """n! / ((n - k)! k!) of wrapped factorials; ZeroDivisionError where the
    divisor wraps to zero modulo 2**64."""

def bernstein_polynomial(i: int, n: int, t: float, /) -> float:
    """The ith Bernstein basis polynomial of degree n at t, in single
    precision."""

def bezier_curve(t: float, control_points: List[List[_Coordinate]], /) -> List[float]:
    """The point [x, y] of a Bezier curve of 1 to 20 control points at t."""

def rational_bezier_curve(
    t: float, control_points: List[List[_Coordinate]], weights: List[float], /
) -> List[float]:
    """The point [x, y] of a rational Bezier curve of at most 20 control
    points, with one float weight per control point, at t."""
