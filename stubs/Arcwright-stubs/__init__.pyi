"""Functions to Calculate Bezier Curves."""

from _typeshed import WriteableBuffer
from typing import (
    Iterable,
    List,
    SupportsFloat,
    SupportsIndex,
    SupportsInt,
    Tuple,
    TypeVar,
    Union,
)

# A control point is a list whose items 0 and 1 are its coordinates: ints,
# bools, types with __index__, or numbers with __int__ (floats truncate, with
# a DeprecationWarning). Further items are ignored.
_Coordinate = TypeVar("_Coordinate", bound=Union[SupportsIndex, SupportsInt])

# A parameter converts as float() converts it: floats, ints, and types with
# __float__ or __index__. A buffer of C doubles or floats (array('d'),
# array('f'), a numpy float64 or float32 array) is read directly.
_Parameter = Union[SupportsFloat, SupportsIndex]

# The buffer the *_into functions write into and return: writable,
# C-contiguous, of C floats or doubles (array('f'), array('d'), a numpy
# float32 or float64 array, a memoryview cast to 'f' or 'd'), holding two
# items per parameter. The item type is checked when called.
_Out = TypeVar("_Out", bound=WriteableBuffer)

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

def bezier_curve_points(
    ts: Iterable[_Parameter], control_points: List[List[_Coordinate]], /
) -> List[List[float]]:
    """The points [x, y] of a Bezier curve of 1 to 20 control points at every
    parameter of ts, each what bezier_curve gives there."""

def rational_bezier_curve_points(
    ts: Iterable[_Parameter],
    control_points: List[List[_Coordinate]],
    weights: List[float],
    /,
) -> List[List[float]]:
    """The points [x, y] of a rational Bezier curve at every parameter of ts,
    each what rational_bezier_curve gives there."""

def bezier_curve_points_into(
    ts: Iterable[_Parameter], control_points: List[List[_Coordinate]], out: _Out, /
) -> _Out:
    """Writes x, y of the point of a Bezier curve at every parameter of ts
    into out, each what bezier_curve gives there, and returns out; out is
    left as it was when the call fails."""

def rational_bezier_curve_points_into(
    ts: Iterable[_Parameter],
    control_points: List[List[_Coordinate]],
    weights: List[float],
    out: _Out,
    /,
) -> _Out:
    """Writes x, y of the point of a rational Bezier curve at every parameter
    of ts into out, each what rational_bezier_curve gives there, and returns
    out; out is left as it was when the call fails."""
# A tolerance converts as float() converts it: floats, ints, and types with
# __float__ or __index__.
_Tolerance = Union[SupportsFloat, SupportsIndex]

def bezier_curve_polyline_parameters(
    control_points: List[List[_Coordinate]], tolerance: _Tolerance, /
) -> List[float]:
    """Parameters 0.0 < ... < 1.0, single-precision values, of a polyline
    whose every chord is within tolerance of the exact Bezier curve between
    its ends, with close to the fewest segments."""

def bezier_curve_polyline(
    control_points: List[List[_Coordinate]], tolerance: _Tolerance, /
) -> List[List[float]]:
    """The vertices [x, y] of that polyline: bezier_curve_points at
    bezier_curve_polyline_parameters."""

def rational_bezier_curve_polyline_parameters(
    control_points: List[List[_Coordinate]],
    weights: List[float],
    tolerance: _Tolerance,
    /,
) -> List[float]:
    """The same for the rational Bezier curve; the weights must lie between
    2**-126 and the largest single-precision value."""

def rational_bezier_curve_polyline(
    control_points: List[List[_Coordinate]],
    weights: List[float],
    tolerance: _Tolerance,
    /,
) -> List[List[float]]:
    """The vertices [x, y] of that polyline: rational_bezier_curve_points at
    rational_bezier_curve_polyline_parameters."""

def bezier_curve_bounds(control_points: List[List[_Coordinate]], /) -> List[float]:
    """[x_min, y_min, x_max, y_max], single-precision values: a box that
    holds the exact Bezier curve and every point bezier_curve gives for t in
    [0, 1], each side within 2**-15 of the largest coordinate magnitude from
    the curve's extreme on that side."""

def rational_bezier_curve_bounds(
    control_points: List[List[_Coordinate]], weights: List[float], /
) -> List[float]:
    """The same for the rational Bezier curve (rational_bezier_curve's points
    where every weight lies between 2**-60 and 2**60); the weights must lie
    between 2**-126 and the largest single-precision value."""

# A point's coordinates convert as float() converts them.
_PointCoordinate = Union[SupportsFloat, SupportsIndex]
_Point = Union[List[_PointCoordinate], Tuple[_PointCoordinate, _PointCoordinate]]

def bezier_curve_nearest(
    control_points: List[List[_Coordinate]],
    point: _Point,
    tolerance: _Tolerance,
    /,
) -> List[float]:
    """[t, distance]: a single-precision t in [0, 1] whose point of the exact
    Bezier curve is within tolerance of the least distance to point, and
    that point's distance from point."""

def rational_bezier_curve_nearest(
    control_points: List[List[_Coordinate]],
    weights: List[float],
    point: _Point,
    tolerance: _Tolerance,
    /,
) -> List[float]:
    """The same for the rational Bezier curve; the weights must lie between
    2**-126 and the largest single-precision value."""
def bezier_curve_length(
    control_points: List[List[_Coordinate]], tolerance: _Tolerance, /
) -> float:
    """The length of the exact Bezier curve, within tolerance."""

def rational_bezier_curve_length(
    control_points: List[List[_Coordinate]],
    weights: List[float],
    tolerance: _Tolerance,
    /,
) -> float:
    """The same for the rational Bezier curve; the weights must lie between
    2**-126 and the largest single-precision value."""

def bezier_curve_length_parameters(
    control_points: List[List[_Coordinate]],
    lengths: Iterable[_Parameter],
    tolerance: _Tolerance,
    /,
) -> List[float]:
    """For every length, from 0 to bezier_curve_length's value for the same
    curve and tolerance, a single-precision parameter t in [0, 1] at which
    the length of the exact curve from 0 to t is within tolerance of it.
    The lengths convert as float() converts them, never narrowed; a buffer
    of C doubles or floats is read directly. Longer lengths give longer
    parameters, equal ones equal parameters."""

def rational_bezier_curve_length_parameters(
    control_points: List[List[_Coordinate]],
    weights: List[float],
    lengths: Iterable[_Parameter],
    tolerance: _Tolerance,
    /,
) -> List[float]:
    """The same for the rational Bezier curve, from 0 to
    rational_bezier_curve_length's value."""
