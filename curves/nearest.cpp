// The nearest point of a curve to a given point: [t, distance].
//
// What is guaranteed. Let D be the least distance from `point` to the exact
// curve (pieces.h: real arithmetic on the converted control points and the
// weights as read, t in [0, 1]) and M' the larger of M and the largest
// magnitude of point's coordinates. Then t is a single-precision value in
// [0, 1] whose exact curve point is within D + tolerance of `point`, and
// `distance` is the distance from `point` to that curve point within 2**-40
// M'. Every operation and the order of the search are fixed, so the result
// depends on the arguments alone; a curve that is one point gives t = 0.
// Refused (ValueError): a tolerance below 2**-20 M'; one that the search
// cannot meet because a piece one single-precision step long (or 200
// halvings deep) keeps a lower bound below the best distance less the
// tolerance; one that needs more than 2**22 pieces. Neither of the last two
// happens for the polynomial curve at a tolerance of 2**-14 M' or more, nor
// for the rational one at 2**-14 rho M' or more, rho the largest weight over
// the least (item 6).
//
// Why, on top of the argument of a curve's pieces (pieces.h), whose notation
// it takes (u = 2**-53, n <= 19 the degree, item 2's chains of levels):
//  1. The frame. Every coordinate is translated by -point and scaled by
//     2**-e, where M' = f 2**e, f in [0.5, 1): the curve's exact points there
//     are its own moved and scaled exactly, the point is the origin, and
//     every coordinate of a control point, and so of every exact piece, is
//     below M_t = 2. The subtraction rounds once (u |x - p| <= 2u M', that
//     is at most u M_t in the frame), the scaling is exact but below 2**-1022
//     (at most 2**-1075), and the rational curve's products with the scaled
//     weights round once more. So item 2 holds with eps_0 = 3.02u instead of
//     u: a chain of l levels has eps_l <= (3.02 + 5.03 l) u, and the computed
//     piece's curve S~ is within E_l = 2.83 (3.02 + 5.03 l) u M_t of the
//     exact piece S everywhere.
//  2. Pieces. The piece on [a, b] is split at m, the single-precision value
//     nearest (a + b) / 2 strictly inside, as item 2's split of [a, b] at m;
//     a piece at depth d is chained over l = d n levels (depth at most 200).
//     Its margin m_l = E_l + 200u (in the frame, M_t = 2 is taken as 2)
//     covers item 1 and the rounding of the bounds of items 3 and 5.
//  3. A lower bound of the distance from the origin to the exact piece. S~
//     lies in the hull of X_i / w_i, each within 1.42u M_t of the computed
//     P_i, so S is within E_l + 1.42u M_t of the hull of the P_i. For the
//     segment sigma = [P_0, P_0 + fl(P_n - P_0)] and any point q of that
//     hull, dist(q, sigma) <= max_i dist(P_i, sigma) (a convex function on
//     a convex hull), so dist(0, q) >= dist(0, sigma) - max_i dist(P_i,
//     sigma) (the chord bound). Computed, dist(0, sigma) is the distance to
//     the point of parameter s~ = clamp(-P_0 . D / |D|**2), within 7.2u
//     |P_0| of the best one over |D|, plus the roundings of forming that
//     point and its length, at most 51u in all; each dist(P_i, sigma) is
//     the distance to some point of sigma, at least dist(P_i, sigma), less
//     44u of rounding. And |S(v) - S(0)| <= (b - a) S_f, S_f the speed bound
//     of item 4 in the frame, so dist(0, S(v)) >= |S(0)| - (b - a) S_f (the
//     disk bound). The piece's bound is the larger of the two, less m_l.
//  4. The speed bound. Polynomial: C' = n sum (P_{i+1} - P_i) B_i of degree
//     n - 1, so |C'| <= n max |P_{i+1} - P_i|. Rational: C' = (G'W - GW') /
//     W**2 with G'W - GW' = n sum_{i,j} B_i^{n-1} B_j^n w_j (w_{i+1} (P_{i+1}
//     - P_j) - w_i (P_i - P_j)), so |C'| <= n diam sum_i B_i^{n-1} (w_i +
//     w_{i+1}) / W <= 2 n rho diam, diam the diagonal of the control points'
//     box. Both are formed with their rounding (8u, 16u) added.
//  5. The search. The best is the least upper bound found of the distance
//     at a single-precision parameter: at t = 0, t = 1 and every split point
//     m, the computed |P| of that point plus m_l (item 1 and the norm's
//     rounding). Pieces are taken depth first from [0, 1], the half with the
//     smaller bound first; a piece whose bound is at least best - tol_f is
//     left, tol_f = tolerance 2**-e - 16u (the subtraction's rounding, u
//     times at most 3, is inside the 16u), and so are the pieces it would
//     split into. When the search ends every piece of [0, 1] has been left
//     so, or is one step long or at the depth cap and is refused unless its
//     bound too reaches best - tol_f. So D >= best - tol_f - 3u, and the
//     exact point at the best parameter is within best <= D + tolerance.
//  6. Never refused. A piece of length h <= h0 = (tol_f - 2 m_l) / S_f
//     is left as soon as it is made: its start was offered with a bound at
//     most |P_0| + m_l, and its disk bound is at least |P_0| - h S_f - m_l.
//     Polynomial: S <= n 2 sqrt(2) M (1 + 10u) <= 53.76 M, so at tolerance >=
//     2**-14 M', with 2 m_l 2**e <= 2**-34 M', h0 > 2**-19.75; a piece at
//     depth d is at most 2**-d + 2**-24 long (each split point is within
//     2**-25 of the middle), so no piece deeper than 19 is kept, at most
//     2**20 pieces are looked at, and no piece one step long (at most 2**-24)
//     or at the depth cap is ever kept. Rational: S <= 2 n rho 2 sqrt(2) M <=
//     107.52 rho M, so at tolerance >= 2**-14 rho M' h0 > 2**-20.75, no piece
//     deeper than 20 is kept and at most 2**21 are looked at.
//  7. The distance. A pass at t from the frame's control points (item 2's
//     pass at a single-precision parameter, l = n) gives the exact point
//     within E_n + 1.42u M_t, and its length rounds by 2.1u of it: in all
//     below 570u in the frame, 1140u M' < 2**-40 M' after the exact scaling
//     back. Only where the distance exceeds the largest double does that
//     scaling overflow, to inf, as math.hypot does.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "arguments.h"
#include "curves.h"
#include "errors.h"
#include "piece_stack.h"
#include "pieces.h"
#include "prepared_curves.h"
#include "tolerance_arguments.h"

namespace arcwright {

namespace {

constexpr double unit = 0x1p-53;
constexpr double tolerance_floor = 0x1p-20;
// Items 2 and 6: the most pieces one search looks at, and the deepest.
constexpr std::size_t max_searched = std::size_t(1) << 22;
constexpr int depth_cap = 200;

// --- The point argument ---

// A coordinate as float() converts a number (through __float__ or
// __index__), the conversion a tolerance or a parameter takes: a text is not
// a coordinate. False with its error pending.
bool float_value(PyObject *item, double &value) {
  if (PyFloat_CheckExact(item)) {
    value = PyFloat_AS_DOUBLE(item);
    return true;
  }
  value = PyFloat_AsDouble(item);
  return !(value == -1.0 && PyErr_Occurred());
}

PyObject *refuse_point(PyObject *type, OwnedRef message) {
  return quorvane::raise_with_message(type, message);
}

// The point: a list or tuple of two numbers, each converted by float(), both
// finite. False with the error pending.
bool point_value(PyObject *point, double &x, double &y) {
  const bool list = PyList_Check(point);
  if (!list && !PyTuple_Check(point)) {
    refuse_point(PyExc_TypeError,
                 OwnedRef(PyUnicode_FromFormat(
                     "point must be a list or tuple of two numbers, not %.200s",
                     Py_TYPE(point)->tp_name)));
    return false;
  }
  const Py_ssize_t size =
      list ? PyList_GET_SIZE(point) : PyTuple_GET_SIZE(point);
  if (size != 2) {
    refuse_point(PyExc_TypeError,
                 OwnedRef(PyUnicode_FromFormat(
                     "point must be a list or tuple of two numbers, not a "
                     "%.200s of %zd items",
                     Py_TYPE(point)->tp_name, size)));
    return false;
  }
  // Both items are held: converting the first can run Python code that
  // changes the list.
  const OwnedRef first = OwnedRef::borrowed(list ? PyList_GET_ITEM(point, 0)
                                                 : PyTuple_GET_ITEM(point, 0));
  const OwnedRef second = OwnedRef::borrowed(list ? PyList_GET_ITEM(point, 1)
                                                  : PyTuple_GET_ITEM(point, 1));
  if (!float_value(first.get(), x) || !float_value(second.get(), y))
    return false;
  if (std::isfinite(x) && std::isfinite(y))
    return true;
  const OwnedRef shown_x(PyFloat_FromDouble(x));
  const OwnedRef shown_y(PyFloat_FromDouble(y));
  if (shown_x && shown_y)
    refuse_point(PyExc_ValueError,
                 OwnedRef(PyUnicode_FromFormat(
                     "point must have finite coordinates, not [%R, %R]",
                     shown_x.get(), shown_y.get())));
  return false;
}

// --- The search ---

// Item 2: the margin of a piece chained over `levels` levels, in the frame.
double margin_of(int levels) {
  return (5.66 * (3.02 + 5.03 * levels) + 200.0) * unit * (1.0 + 0x1p-20);
}

// The squared distance from (qx, qy) to the segment [A, A + D], L2 = |D|**2.
double segment_distance2(double qx, double qy, double ax, double ay, double dx,
                         double dy, double length2) {
  double ex = qx - ax;
  double ey = qy - ay;
  if (length2 > 0.0) {
    const double s =
        std::min(1.0, std::max(0.0, (ex * dx + ey * dy) / length2));
    ex = ex - s * dx;
    ey = ey - s * dy;
  }
  return ex * ex + ey * ey;
}

// What a search keeps while it runs, in the frame: the curve translated so
// that the point is the origin and scaled by 2**-e.
struct Search {
  int degree = 0;
  Controls root;
  double tolerance = 0.0;
  double speed = 0.0; // S of item 4, in the frame
  double best = infinity;
  float best_t = 0.0f;
  double unresolved = infinity;
  float unresolved_t = 0.0f;
  std::size_t searched = 0;
};

// A candidate parameter: the curve point (x, y, w) of the frame, computed
// through `levels` levels.
template <bool rational>
void offer(Search &search, double x, double y, double w, int levels, float t) {
  const double bound =
      (rational ? norm(x / w, y / w) : norm(x, y)) + margin_of(levels);
  if (bound < search.best) {
    search.best = bound;
    search.best_t = t;
  }
}

// Item 3: a lower bound of the distance from the origin to the exact piece
// on [a, b].
template <bool rational>
double lower_bound(const Search &search, const Controls &piece, int levels,
                   float a, float b) {
  const int n = search.degree;
  double px[max_control_points];
  double py[max_control_points];
  for (int i = 0; i <= n; ++i) {
    const double w = weight_of<rational>(piece, i);
    px[i] = rational ? piece.x[i] / w : piece.x[i];
    py[i] = rational ? piece.y[i] / w : piece.y[i];
  }
  const double dx = px[n] - px[0];
  const double dy = py[n] - py[0];
  const double length2 = dx * dx + dy * dy;
  double off = 0.0;
  for (int i = 1; i <= n; ++i)
    off = std::max(
        off, segment_distance2(px[i], py[i], px[0], py[0], dx, dy, length2));
  const double chord =
      std::sqrt(segment_distance2(0.0, 0.0, px[0], py[0], dx, dy, length2)) -
      std::sqrt(off);
  const double length =
      (static_cast<double>(b) - static_cast<double>(a)) * (1.0 + 4.0 * unit);
  const double disk = norm(px[0], py[0]) - length * search.speed;
  return std::max(chord, disk) - margin_of(levels);
}

// The float nearest the middle of [a, b], strictly inside it; a and b are
// more than one step apart.
float middle_of(float a, float b) {
  auto m = static_cast<float>(
      0.5 * (static_cast<double>(a) + static_cast<double>(b)));
  if (m <= a)
    m = std::nextafter(a, 2.0f);
  if (m >= b)
    m = std::nextafter(b, -1.0f);
  return m;
}

// A record: the controls, then a, b, the lower bound and the depth.
std::size_t record_size(int n) {
  return 3 * static_cast<std::size_t>(n + 1) + 4;
}

void store(const Controls &piece, int n, float a, float b, double bound,
           int depth, double *record) {
  const std::ptrdiff_t m = n + 1;
  std::copy(piece.x, piece.x + m, record);
  std::copy(piece.y, piece.y + m, record + m);
  std::copy(piece.w, piece.w + m, record + 2 * m);
  record[3 * m] = a;
  record[3 * m + 1] = b;
  record[3 * m + 2] = bound;
  record[3 * m + 3] = depth;
}

struct Loaded {
  float a;
  float b;
  double bound;
  int depth;
};

Loaded load(const double *record, int n, Controls &piece) {
  const std::ptrdiff_t m = n + 1;
  std::copy(record, record + m, piece.x);
  std::copy(record + m, record + 2 * m, piece.y);
  std::copy(record + 2 * m, record + 3 * m, piece.w);
  return {static_cast<float>(record[3 * m]),
          static_cast<float>(record[3 * m + 1]), record[3 * m + 2],
          static_cast<int>(record[3 * m + 3])};
}

enum class Outcome { found, unresolvable, too_many, no_memory };

template <bool rational> Outcome search_nearest(Search &search) {
  const int n = search.degree;
  const Controls &root = search.root;
  offer<rational>(search, root.x[0], root.y[0], root.w[0], 0, 0.0f);
  offer<rational>(search, root.x[n], root.y[n], root.w[n], 0, 1.0f);
  PieceStack stack(record_size(n));
  double *top = stack.push();
  if (!top)
    return Outcome::no_memory;
  store(search.root, n, 0.0f, 1.0f,
        lower_bound<rational>(search, search.root, 0, 0.0f, 1.0f), 0, top);
  double scratch[3 * max_control_points + 4];
  Controls piece;
  Controls left;
  Controls right;
  while (!stack.empty()) {
    stack.pop(scratch);
    const Loaded at = load(scratch, n, piece);
    if (at.bound >= search.best - search.tolerance)
      continue;
    if (++search.searched > max_searched)
      return Outcome::too_many;
    if (at.b == std::nextafter(at.a, 2.0f) || at.depth == depth_cap) {
      if (at.bound < search.unresolved) {
        search.unresolved = at.bound;
        search.unresolved_t = at.a;
      }
      continue;
    }
    const float m = middle_of(at.a, at.b);
    const double a = at.a;
    const double b = at.b;
    const double whole = b - a;
    split<rational>(piece, n, (b - m) / whole, (m - a) / whole, left, right);
    const int levels = (at.depth + 1) * n;
    offer<rational>(search, right.x[0], right.y[0], right.w[0], levels, m);
    const double left_bound =
        lower_bound<rational>(search, left, levels, at.a, m);
    const double right_bound =
        lower_bound<rational>(search, right, levels, m, at.b);
    // The piece with the smaller bound is searched first.
    const bool left_first = left_bound <= right_bound;
    const Controls &sooner = left_first ? left : right;
    const Controls &later = left_first ? right : left;
    const double sooner_bound = left_first ? left_bound : right_bound;
    const double later_bound = left_first ? right_bound : left_bound;
    const float sooner_a = left_first ? at.a : m;
    const float sooner_b = left_first ? m : at.b;
    const float later_a = left_first ? m : at.a;
    const float later_b = left_first ? at.b : m;
    const double limit = search.best - search.tolerance;
    if (later_bound < limit) {
      double *record = stack.push();
      if (!record)
        return Outcome::no_memory;
      store(later, n, later_a, later_b, later_bound, at.depth + 1, record);
    }
    if (sooner_bound < limit) {
      double *record = stack.push();
      if (!record)
        return Outcome::no_memory;
      store(sooner, n, sooner_a, sooner_b, sooner_bound, at.depth + 1, record);
    }
  }
  if (search.unresolved < search.best - search.tolerance)
    return Outcome::unresolvable;
  return Outcome::found;
}

// The distance, in the point's own units, from the origin of the frame to
// the exact curve point at t, from the frame's control points.
template <bool rational>
double distance_at(const Controls &root, int n, float t, int exponent) {
  Controls left;
  Controls right;
  const auto s = static_cast<double>(t);
  split<rational>(root, n, 1.0 - s, s, left, right);
  const double w = weight_of<rational>(left, n);
  return std::ldexp(norm(left.x[n] / w, left.y[n] / w), exponent);
}

// The speed bound of item 4, in the curve's units.
template <bool rational>
double speed_bound(const float *x, const float *y, const double *weights,
                   int n) {
  if (n == 0)
    return 0.0;
  if (!rational) {
    double largest = 0.0;
    for (int i = 0; i < n; ++i)
      largest = std::max(
          largest,
          norm(static_cast<double>(x[i + 1]) - static_cast<double>(x[i]),
               static_cast<double>(y[i + 1]) - static_cast<double>(y[i])));
    return n * largest * (1.0 + 8.0 * unit);
  }
  double low_x = x[0];
  double high_x = x[0];
  double low_y = y[0];
  double high_y = y[0];
  double least = weights[0];
  double most = weights[0];
  for (int i = 1; i <= n; ++i) {
    low_x = std::min(low_x, static_cast<double>(x[i]));
    high_x = std::max(high_x, static_cast<double>(x[i]));
    low_y = std::min(low_y, static_cast<double>(y[i]));
    high_y = std::max(high_y, static_cast<double>(y[i]));
    least = std::min(least, weights[i]);
    most = std::max(most, weights[i]);
  }
  return 2.0 * n * (most / least) * norm(high_x - low_x, high_y - low_y) *
         (1.0 + 16.0 * unit);
}

bool is_one_point(const float *x, const float *y, Py_ssize_t count) {
  for (Py_ssize_t i = 1; i < count; ++i)
    if (x[i] != x[0] || y[i] != y[0])
      return false;
  return true;
}

PyObject *nearest_list(double t, double distance) {
  OwnedRef list(PyList_New(2));
  if (!list)
    return nullptr;
  PyObject *first = PyFloat_FromDouble(t);
  if (!first)
    return nullptr;
  PyList_SET_ITEM(list.get(), 0, first);
  PyObject *second = PyFloat_FromDouble(distance);
  if (!second)
    return nullptr;
  PyList_SET_ITEM(list.get(), 1, second);
  return list.release();
}

// The nearest point of a prepared curve, or null with the error pending.
template <bool rational>
PyObject *nearest(const float *x, const float *y, const double *weights,
                  Py_ssize_t count, double px, double py, double tolerance) {
  const int n = static_cast<int>(count - 1);
  const double magnitude = std::max(
      {coordinate_magnitude(x, y, count), std::fabs(px), std::fabs(py)});
  if (tolerance < tolerance_floor * magnitude)
    return refuse_tolerance("tolerance %R is below 2**-20 of the largest "
                            "coordinate magnitude %R of the curve and the "
                            "point",
                            tolerance, magnitude);
  if (magnitude == 0.0)
    return nearest_list(0.0, 0.0);
  int exponent;
  std::frexp(magnitude, &exponent);
  Search search;
  search.degree = n;
  double scaled[max_control_points];
  homogeneous_controls(x, y, weights, count, rational, search.root, scaled);
  for (int i = 0; i <= n; ++i) {
    const double w = rational ? scaled[i] : 1.0;
    search.root.x[i] =
        std::ldexp(static_cast<double>(x[i]) - px, -exponent) * w;
    search.root.y[i] =
        std::ldexp(static_cast<double>(y[i]) - py, -exponent) * w;
  }
  if (is_one_point(x, y, count))
    return nearest_list(0.0,
                        distance_at<rational>(search.root, n, 0.0f, exponent));
  search.tolerance = std::ldexp(tolerance, -exponent) - 16.0 * unit;
  search.speed = std::ldexp(speed_bound<rational>(x, y, weights, n), -exponent);
  switch (search_nearest<rational>(search)) {
  case Outcome::found:
    break;
  case Outcome::unresolvable:
    return refuse_tolerance("tolerance %R is finer than single-precision "
                            "parameters can resolve near the nearest point "
                            "of this curve, near t = %R",
                            tolerance,
                            static_cast<double>(search.unresolved_t));
  case Outcome::too_many:
    return refuse_tolerance("tolerance %R needs more than 2**22 pieces to "
                            "find the nearest point of this curve",
                            tolerance);
  case Outcome::no_memory:
    return nullptr;
  }
  return nearest_list(
      static_cast<double>(search.best_t),
      distance_at<rational>(search.root, n, search.best_t, exponent));
}

// The control points (and weights), the point and the tolerance of
// `name(control_points[, weights], point, tolerance)`, the tolerance as the
// parser's "d" takes it. `count` is 3 or 4.
bool parsed_arguments(const char *name, PyObject *const *args, Py_ssize_t nargs,
                      PyObject *kwnames, Py_ssize_t count, PyObject **objects,
                      double &tolerance) {
  if (quorvane::refuse_keywords(name, kwnames))
    return false;
  if (nargs == count && PyFloat_CheckExact(args[count - 1])) {
    std::copy(args, args + count - 1, objects);
    tolerance = PyFloat_AS_DOUBLE(args[count - 1]);
    return true;
  }
  const OwnedRef parsed = quorvane::argument_tuple(args, nargs);
  if (!parsed)
    return false;
  if (count == 3)
    return PyArg_ParseTuple(parsed.get(), "OOd", &objects[0], &objects[1],
                            &tolerance) != 0;
  return PyArg_ParseTuple(parsed.get(), "OOOd", &objects[0], &objects[1],
                          &objects[2], &tolerance) != 0;
}

} // namespace

PyObject *bezier_curve_nearest(PyObject *, PyObject *const *args,
                               Py_ssize_t nargs, PyObject *kwnames) {
  PyObject *objects[2];
  double tolerance;
  if (!parsed_arguments("bezier_curve_nearest", args, nargs, kwnames, 3,
                        objects, tolerance))
    return nullptr;
  // The objects are borrowed from args, which the caller keeps alive.
  BezierCurve curve;
  double px;
  double py;
  if (!prepare_curve(objects[0], curve) || !point_value(objects[1], px, py) ||
      !check_tolerance(tolerance))
    return nullptr;
  return nearest<false>(curve.x, curve.y, nullptr, curve.count, px, py,
                        tolerance);
}

PyObject *rational_bezier_curve_nearest(PyObject *, PyObject *const *args,
                                        Py_ssize_t nargs, PyObject *kwnames) {
  PyObject *objects[3];
  double tolerance;
  if (!parsed_arguments("rational_bezier_curve_nearest", args, nargs, kwnames,
                        4, objects, tolerance))
    return nullptr;
  RationalCurve curve;
  double px;
  double py;
  if (!prepare_curve(objects[0], objects[1], curve) ||
      !point_value(objects[2], px, py) || !check_tolerance(tolerance) ||
      !check_weights(curve))
    return nullptr;
  return nearest<true>(curve.x, curve.y, curve.weight, curve.count, px, py,
                       tolerance);
}

} // namespace arcwright
