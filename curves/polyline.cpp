// Flattening a curve: the parameters of a polyline that stays within a
// tolerance of the curve with close to the fewest segments, and its vertices.
//
// What is guaranteed. For parameters t0 = 0 < t1 < ... < tm = 1, single-
// precision values, every point of the exact curve (real arithmetic on the
// converted control points and the weights as read) with parameter in
// [tk, tk+1] is within the tolerance of the chord, the segment joining the
// exact curve points at tk and tk+1.
//
// Why it holds. Let u = 2**-53, n <= 19 the degree, M the largest magnitude
// of a converted coordinate, tol the tolerance (tol >= 2**-20 M, or the call
// is refused). The weights are first scaled by one power of two so that the
// largest lies in [1, 2): exact, and the curve is unchanged; the polynomial
// curve is the rational one with every weight 1, never computed.
//  1. The exact piece. On [a, b] the curve is S(v) = C(a + (b - a) v),
//     v in [0, 1], the rational curve of the homogeneous control points
//     H*_i = (w*_i x*_i, w*_i y*_i, w*_i), the blossom of the homogeneous
//     curve at (a, ..., a, b, ..., b) with n - i arguments a. They are
//     convex combinations of positive values, so w*_i > 0 and |x*_i|,
//     |y*_i| <= M.
//  2. The computed piece H_i = (X_i, Y_i, w_i) comes from at most 18
//     de Casteljau passes of depth n (one from the control points at a,
//     at most 16 splits chained from there, the split at b): at most 342
//     levels of r = alpha p + beta q. The split at s = (b - a) / (1 - a)
//     takes alpha = fl(fl(1 - b) / fl(1 - a)) and beta = fl(fl(b - a) /
//     fl(1 - a)), the pass at a takes alpha = fl(1 - a), beta = a: each
//     within 3.01u relatively of the exact 1 - s and s, so each level,
//     rounded twice more, gives r = alpha* p (1 + e) + beta* q (1 + e')
//     with |e|, |e'| <= 5.02u and alpha* + beta* = 1. By induction over the
//     levels, with eps_0 = u (the products w x of the rational curve's
//     start round once; 0 for the polynomial curve) and eps_{k+1} = eps_k +
//     5.02u (1 + eps_k): |w_i - w*_i| <= eps w*_i, and |X_i - X*_i| <= eps M
//     w*_i, since the weights are positive and |X*| <= M w*. After 342
//     levels eps <= 1718u. So S~(v) = sum X_i B_i(v) / sum w_i B_i(v), in
//     real arithmetic on the computed doubles, is within E = 4860uM of S(v)
//     for every v (each coordinate within (1718 + 1718) uM / (1 - 1718u),
//     the length within sqrt(2) times that).
//  3. The model chord. A = fl(X_0 / w_0, Y_0 / w_0), B likewise from index
//     n (for the polynomial curve, X_0 and X_n themselves), D = fl(B - A),
//     and the model chord is [A, A + D]. Its ends are within E + 5uM of
//     S(0) and S(1), the exact chord's ends; a segment moves by no more
//     than its ends do, so for every v
//       dist(S(v), chord) <= dist(S~(v), [A, A + D]) + 2E + 5uM,
//     and 2E + 5uM <= 9725uM. It remains to bound dist(S~(v), [A, A + D])
//     in real arithmetic on doubles, and the rounding of that bound.
//  4. Three bounds, with V_i = (X_i - A_x w_i, Y_i - A_y w_i), so that
//     S~(v) - A = V(v) / W(v), V = sum V_i B_i and W = sum w_i B_i > 0:
//     a. to the point A: |S~ - A| <= max |V_i| / w_i (a ratio of convex
//        combinations of positive weights);
//     b. to the segment: with L = |D| > 0, c(v) = V(v) x D and g(v) =
//        V(v) . D (Bernstein coefficients c_i = V_i x D, g_i = V_i . D),
//        S~ lies at signed distance c / (L W) from the line and at position
//        g / (L W) along it, so its distance to [A, A + D] is exactly
//        sqrt(d**2 + x**2) with d = |c| / (L W) and x = max(0, -g / (L W),
//        g / (L W) - L). Upper bounds of sup |c| / W, sup -g / W and
//        sup g / W (item 5) give one of the distance. Using x, not only d,
//        is what makes it the segment's distance, not the line's;
//     c. for the polynomial curve only: the second derivative of S~ lies in
//        the hull of n (n - 1) (Q_i - 2 Q_{i+1} + Q_{i+2}), Q_i = (X_i,
//        Y_i), so its length is at most F2 = n (n - 1) max |second
//        difference|, and S~ deviates from its linear interpolation
//        (1 - v) Q_0 + v Q_n, a point of [Q_0, Q_n], by at most F2 / 8;
//        Q_0 = A and Q_n is within 3uM of A + D.
//  5. An upper bound of sup f / W on [0, 1] for Bernstein coefficients f_i
//     and w_i > 0: max f_i / w_i (the hull), or the smaller of that and
//     this where this is below the hull by more than its rounding (a tie
//     in real arithmetic is left to the hull, whose rho is 1). Sample at
//     the nodes v_k = k / K, K = 8: s = max(0, max_k f(v_k) / W(v_k)),
//     m = min_k W(v_k); F and G, n (n - 1) times the
//     largest |second difference| of the f_i and of the w_i, bound |f''|
//     and |W''|. If m - G / (8K**2) > m / 2, let sigma = (s m + F /
//     (8K**2)) / (m - G / (8K**2)). Then p = sigma W - f is >= (sigma - s)
//     W(v_k) >= (sigma - s) m at every node, so is its linear
//     interpolation between nodes, and p, with |p''| <= sigma G + F,
//     deviates from that by at most (sigma G + F) / (8K**2) (a function
//     with |p''| <= P deviates from its chord over a length h by at most
//     P h**2 / 8): p >= sigma (m - G / (8K**2)) - s m - F / (8K**2) = 0,
//     so f / W <= sigma. For a quadratic piece sigma exceeds the true
//     maximum by 1/64 of it; the hull alone by 100%.
//  6. Rounding of the bounds, with rho = max w_i / m (1 for the polynomial
//     curve, and 1 where the hull bound is the smaller). |V_i| <= 2.9 M w_i,
//     |c_i|, |g_i| <= 2.9 M L w_i. The computed V_i err by at most 3uM w_i
//     per coordinate, c_i and g_i by at most 20uM L w_i; the basis values
//     at the nodes by 21u relatively; the node values f(v_k) by 140uM L
//     W(v_k) and W(v_k) by 42u W(v_k), so the sampled ratios by 270uM L; F
//     by 115uM L max w_i times 342 / 512 and G by 8u max w_i; the
//     denominator, at least m / 2, by 102u rho relatively; so sigma by at
//     most 1400uM L rho (sigma <= 2.9 M L, since the smaller of the hull
//     and the sample is taken), and after the division by the
//     computed L and the final square root, the bound b~ of item 4 by
//     1500uM rho + 8u b~. Bounds a and c and the hulls err by less.
//  7. The test. A piece is accepted when b~ <= tol (1 - 2**-40) - 2**-36 M
//     rho, 2**-36 M = 131072uM. Then, by items 3 and 6, every point of the
//     exact piece is within b~ (1 + 8u) + 1500uM rho + 9725uM < tol of the
//     exact chord. Results below 2**-1022 err by 2**-1075 at most, far
//     inside the margin (M >= 1 unless every coordinate is 0, when every
//     value is an exact 0): bound b is formed only where L**2 >= 2**-900,
//     so that its divisions by L make no more of such an error than
//     2**-625; a shorter chord is left to bound a, which divides by no
//     length.
//
// Choosing the breakpoints. Near-greedy: from a, a first probe predicted
// from the previous piece (its length times sqrt(tol / bound), since a
// curved piece's deviation grows with the square of its length, times the
// change of that prediction from the piece before, within 0.7 to 1.4, times
// 0.99) or, for the first piece, from the curvature at 0. A rejected probe
// shrinks, and an accepted one whose bound is below 0.9 of the limit grows
// (below 0.6 where more than 8 lengths of it remain after it: there a piece
// a little short costs a small share of many segments, and a second probe
// nearly as much as the first), by the same rule, with the bound's growth
// measured over the last two probes where they tell it (by half after two
// rejections); once a probe is accepted and a longer one rejected, the next
// lies between them. At most 6 probes in all once one is accepted (those
// before it counted too); before that each
// probe ends strictly below the last, so the search ends, accepted or at a
// piece one step long. The right part of each accepted split is the next
// piece's start, so a probe costs one pass; every 16 pieces the start is
// computed again from the control points, which bounds the chain of item 2.
//
// Refusals. The estimate is Wang's count for the homogeneous numerator,
// ceil(sqrt(F / (4 tol w_min))) with F = n (n - 1) max |second difference
// of w_i (P_i - P_k)|, P_k the control point of the largest weight, and
// w_min the least weight. For the polynomial curve
// it is a bound: a piece of at most 1 / count of the parameter range has
// F2 / 8 <= tol / 2 plus rounding far below tol / 2, so bound c accepts it,
// and no probe goes below that length; with tol >= 2**-20 M the count is
// at most 22,521, so neither the limit of 2**20 segments nor the parameters'
// resolution ever refuses a polynomial curve. For the rational curve it is
// an estimate: the call is refused when it exceeds 2**20, when the chain
// itself passes 2**20 segments, or when a piece one single-precision step
// long is rejected.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "arguments.h"
#include "curves.h"
#include "errors.h"
#include "float_values.h"
#include "prepared_curves.h"

namespace arcwright {

namespace {

// K, the sampling nodes of item 5 of the argument above.
constexpr int node_count = 8;
// 1 / (8 K**2), exact.
constexpr double node_slack = 1.0 / (8.0 * node_count * node_count);
// A sampled bound above this share of the hull ties with it (item 5).
constexpr double sample_tie = 1.0 - 0x1p-48;
constexpr std::size_t max_segments = std::size_t(1) << 20;
// Probes for one piece, at most.
constexpr int max_probes = 6;
// An accepted probe whose bound reaches this share of the limit ends the
// search; the second share where more than `far_lengths` of its length
// remain after it.
constexpr double near_share = 0.9;
constexpr double far_share = 0.6;
constexpr double far_lengths = 8.0;
// Pieces chained from one start computed from the control points.
constexpr int max_chained = 16;
constexpr double relative_margin = 0x1p-40;
constexpr double magnitude_margin = 0x1p-36;
constexpr double tolerance_floor = 0x1p-20;
constexpr double infinity = std::numeric_limits<double>::infinity();

// Homogeneous control points in double; w is left unused for the
// polynomial curve, whose weights are all 1.
struct Controls {
  double x[max_control_points];
  double y[max_control_points];
  double w[max_control_points];
};

template <bool rational> double weight_of(const Controls &c, int i) {
  return rational ? c.w[i] : 1.0;
}

// B_i(k / K) for every index i and inner node k = 1 .. K - 1 of one
// degree, in double (at the end nodes B_i is 0 or 1).
struct NodeBasis {
  double value[max_control_points][node_count - 1];
};

void fill_node_basis(int degree, const double *binomial, NodeBasis &basis) {
  for (int k = 1; k < node_count; ++k) {
    const double t = static_cast<double>(k) / node_count;
    const double s = 1.0 - t;
    double t_power[max_control_points];
    double s_power[max_control_points];
    t_power[0] = 1.0;
    s_power[0] = 1.0;
    for (int i = 1; i <= degree; ++i) {
      t_power[i] = t_power[i - 1] * t;
      s_power[i] = s_power[i - 1] * s;
    }
    for (int i = 0; i <= degree; ++i)
      basis.value[i][k - 1] = binomial[i] * t_power[i] * s_power[degree - i];
  }
}

// A point of a de Casteljau level, as an (x, y) pair: each level reads whole
// pairs that the level before wrote.
struct alignas(16) Pair {
  double x;
  double y;
};

// alpha p + beta q, for each coordinate.
Pair combine(double alpha, const Pair &p, double beta, const Pair &q) {
  return {alpha * p.x + beta * q.x, alpha * p.y + beta * q.y};
}

// One de Casteljau pass over `from` with the weights alpha and beta: `left`
// receives the left part and `right` the right part (`right` may be `from`).
// Each level is formed two points at a time, each point from the level
// before: the arithmetic of every point is the same as one at a time.
template <bool rational>
void split(const Controls &from, int degree, double alpha, double beta,
           Controls &left, Controls &right) {
  Pair q[max_control_points];
  double w[max_control_points];
  for (int j = 0; j <= degree; ++j) {
    q[j] = {from.x[j], from.y[j]};
    if (rational)
      w[j] = from.w[j];
  }
  left.x[0] = q[0].x;
  left.y[0] = q[0].y;
  right.x[degree] = q[degree].x;
  right.y[degree] = q[degree].y;
  if (rational) {
    left.w[0] = w[0];
    right.w[degree] = w[degree];
  }
  for (int r = 1; r <= degree; ++r) {
    const int last = degree - r;
    int j = 0;
    for (; j + 1 <= last; j += 2) {
      const Pair next = q[j + 1];
      q[j] = combine(alpha, q[j], beta, next);
      q[j + 1] = combine(alpha, next, beta, q[j + 2]);
    }
    if (j == last)
      q[j] = combine(alpha, q[j], beta, q[j + 1]);
    if (rational)
      for (int k = 0; k <= last; ++k)
        w[k] = alpha * w[k] + beta * w[k + 1];
    left.x[r] = q[0].x;
    left.y[r] = q[0].y;
    right.x[last] = q[last].x;
    right.y[last] = q[last].y;
    if (rational) {
      left.w[r] = w[0];
      right.w[last] = w[last];
    }
  }
}

// The length of (x, y), rounded as written: the tests' model of the estimate
// forms it in the same operations.
double norm(double x, double y) { return std::sqrt(x * x + y * y); }

// The largest |second difference| of f, times degree (degree - 1).
double second_difference_bound(const double *f, int degree) {
  double largest = 0.0;
  for (int i = 0; i + 2 <= degree; ++i)
    largest = std::max(largest, std::fabs(f[i] - 2.0 * f[i + 1] + f[i + 2]));
  return static_cast<double>(degree * (degree - 1)) * largest;
}

// Upper bounds of sup f / W and of sup -f / W (item 5), and the rho that
// their rounding is measured by (item 6).
struct RatioBounds {
  double up;
  double down;
  double rho;
};

template <bool rational>
RatioBounds ratio_bounds(const double *f, const Controls &piece, int degree,
                         const NodeBasis &basis) {
  double hull_up = -infinity;
  double hull_down = -infinity;
  double largest_weight = 0.0;
  // The hull and the inner nodes' sums, accumulated index by index in one
  // pass: independent sums that run side by side.
  double value[node_count - 1] = {};
  double total[node_count - 1] = {};
  for (int i = 0; i <= degree; ++i) {
    const double ratio = rational ? f[i] / piece.w[i] : f[i];
    hull_up = std::max(hull_up, ratio);
    hull_down = std::max(hull_down, -ratio);
    largest_weight = std::max(largest_weight, weight_of<rational>(piece, i));
    for (int k = 0; k < node_count - 1; ++k) {
      value[k] = value[k] + f[i] * basis.value[i][k];
      if (rational)
        total[k] = total[k] + piece.w[i] * basis.value[i][k];
    }
  }
  const double first = rational ? f[0] / piece.w[0] : f[0];
  const double last = rational ? f[degree] / piece.w[degree] : f[degree];
  double sampled_up = std::max({0.0, first, last});
  double sampled_down = std::max({0.0, -first, -last});
  double least_weight = rational ? std::min(piece.w[0], piece.w[degree]) : 1.0;
  for (int k = 0; k < node_count - 1; ++k) {
    const double ratio = rational ? value[k] / total[k] : value[k];
    sampled_up = std::max(sampled_up, ratio);
    sampled_down = std::max(sampled_down, -ratio);
    if (rational)
      least_weight = std::min(least_weight, total[k]);
  }
  const double f_slack = second_difference_bound(f, degree) * node_slack;
  const double w_slack =
      rational ? second_difference_bound(piece.w, degree) * node_slack : 0.0;
  const double denominator = least_weight - w_slack;
  if (!(denominator > 0.5 * least_weight))
    return {hull_up, hull_down, 1.0};
  const double up = (sampled_up * least_weight + f_slack) / denominator;
  const double down = (sampled_down * least_weight + f_slack) / denominator;
  // The sample costs the rational curve the factor rho in the margin of
  // item 7, so it is taken only where it is below the hull by more than its
  // own rounding (a few units in the last place): where the two tie in real
  // arithmetic, as on every piece whose largest ratio lies at an end (each
  // piece of a straight line of two points), a sample that merely rounds
  // lower would pay rho for nothing, and extreme weights make that more
  // than the tolerance. Either choice is a bound with its own rho.
  const bool sampled =
      up < sample_tie * hull_up || down < sample_tie * hull_down;
  if (rational && !sampled)
    return {hull_up, hull_down, 1.0};
  return {std::min(hull_up, up), std::min(hull_down, down),
          sampled ? largest_weight / least_weight : 1.0};
}

// The bound of item 4c.
double bend_bound(const Controls &piece, int degree) {
  return norm(second_difference_bound(piece.x, degree),
              second_difference_bound(piece.y, degree)) /
         8.0;
}

// b~ of item 4, and the rho of its rounding.
struct PieceBound {
  double value;
  double rho;
};

// The bound of item 4a.
template <bool rational>
double point_bound(const double *vx, const double *vy, const Controls &piece,
                   int degree) {
  double largest = 0.0;
  for (int i = 0; i <= degree; ++i) {
    const double length = norm(vx[i], vy[i]);
    largest = std::max(largest, rational ? length / piece.w[i] : length);
  }
  return largest;
}

// b~ of item 4, and the rho of its rounding. The point bound, which only
// helps a piece whose ends nearly meet, is formed only when the others do
// not meet `limit`.
template <bool rational>
PieceBound piece_bound(const Controls &piece, int degree,
                       const NodeBasis &basis, double limit) {
  const int n = degree;
  const double ax = rational ? piece.x[0] / piece.w[0] : piece.x[0];
  const double ay = rational ? piece.y[0] / piece.w[0] : piece.y[0];
  const double bx = rational ? piece.x[n] / piece.w[n] : piece.x[n];
  const double by = rational ? piece.y[n] / piece.w[n] : piece.y[n];
  const double dx = bx - ax;
  const double dy = by - ay;
  double vx[max_control_points];
  double vy[max_control_points];
  for (int i = 0; i <= n; ++i) {
    const double w = weight_of<rational>(piece, i);
    vx[i] = rational ? piece.x[i] - ax * w : piece.x[i] - ax;
    vy[i] = rational ? piece.y[i] - ay * w : piece.y[i] - ay;
  }
  PieceBound bound{infinity, 1.0};
  // Bound c is the exact deviation of a parabolic arc: always formed for a
  // quadratic, and for higher degrees where the others do not meet `limit`.
  if (!rational && n == 2)
    bound.value = bend_bound(piece, n);
  const double length2 = dx * dx + dy * dy;
  // Item 7: shorter chords are left to the point bound.
  if (length2 >= 0x1p-900) {
    const double length = std::sqrt(length2);
    double across[max_control_points];
    double along[max_control_points];
    double behind = -infinity;
    double ahead = -infinity;
    for (int i = 0; i <= n; ++i) {
      across[i] = vx[i] * dy - vy[i] * dx;
      along[i] = vx[i] * dx + vy[i] * dy;
      const double position = rational ? along[i] / piece.w[i] : along[i];
      behind = std::max(behind, -position);
      ahead = std::max(ahead, position - length2);
    }
    const RatioBounds off = ratio_bounds<rational>(across, piece, n, basis);
    double beyond = std::max(behind, ahead);
    double rho = off.rho;
    if (beyond > 0.0) {
      const RatioBounds on = ratio_bounds<rational>(along, piece, n, basis);
      const double sampled = std::max(on.down, on.up - length2);
      if (sampled < beyond) {
        beyond = sampled;
        rho = std::max(rho, on.rho);
      }
    }
    const double d = std::max(std::max(off.up, off.down), 0.0) / length;
    const double x = std::max(beyond, 0.0) / length;
    const double to_segment = std::sqrt(d * d + x * x);
    if (to_segment < bound.value)
      bound = {to_segment, rho};
  }
  if (!rational && n > 2 && !(bound.value <= limit))
    bound.value = std::min(bound.value, bend_bound(piece, n));
  if (!(bound.value <= limit)) {
    const double to_point = point_bound<rational>(vx, vy, piece, n);
    if (to_point < bound.value)
      bound = {to_point, 1.0};
  }
  return bound;
}

// The curve in double, ready for flattening.
struct Flattening {
  int degree = 0;
  Controls original;
  NodeBasis basis;
  double tolerance = 0.0;
  double magnitude = 0.0;
  // Probes never go below this parameter length (item on refusals).
  double floor_length = 0.0;
};

// The refusals compose their messages first: a message that cannot be made
// leaves its MemoryError (see errors.h).
PyObject *refuse_tolerance(const char *format, double tolerance) {
  const OwnedRef shown(PyFloat_FromDouble(tolerance));
  if (!shown)
    return nullptr;
  return quorvane::raise_with_message(
      PyExc_ValueError, OwnedRef(PyUnicode_FromFormat(format, shown.get())));
}

PyObject *refuse_tolerance(const char *format, double tolerance, double value) {
  const OwnedRef shown(PyFloat_FromDouble(tolerance));
  const OwnedRef other(PyFloat_FromDouble(value));
  if (!shown || !other)
    return nullptr;
  return quorvane::raise_with_message(
      PyExc_ValueError,
      OwnedRef(PyUnicode_FromFormat(format, shown.get(), other.get())));
}

// The end of a probe of length h from a: the largest float at most a + h,
// but at least the next float after a and at most 1.
float probe_end(float a, double h) {
  const double target = static_cast<double>(a) + h;
  if (!(target < 1.0))
    return 1.0f;
  auto b = static_cast<float>(target);
  if (static_cast<double>(b) > target)
    b = std::nextafter(b, 0.0f);
  if (b <= a)
    b = std::nextafter(a, 2.0f);
  return b;
}

// A parameter length for the first piece from a, from the curvature there:
// a piece of length h deviates by about |C'' across| h**2 / 8.
template <bool rational>
double curvature_step(const Controls &rest, int degree, float a,
                      double tolerance) {
  if (degree < 2)
    return 1.0;
  double px[3];
  double py[3];
  for (int i = 0; i < 3; ++i) {
    const double w = weight_of<rational>(rest, i);
    px[i] = rest.x[i] / w;
    py[i] = rest.y[i] / w;
  }
  const double n = degree;
  const double vx = n * (px[1] - px[0]);
  const double vy = n * (py[1] - py[0]);
  const double ax = n * (n - 1) * (px[2] - 2.0 * px[1] + px[0]);
  const double ay = n * (n - 1) * (py[2] - 2.0 * py[1] + py[0]);
  const double speed = norm(vx, vy);
  const double bend =
      speed > 0.0 ? std::fabs(vx * ay - vy * ax) / speed : norm(ax, ay);
  const double remaining = 1.0 - static_cast<double>(a);
  if (!(bend > 0.0))
    return remaining;
  return std::sqrt(8.0 * tolerance / bend) * remaining;
}

// The first degree + 1 control points of `from` into `to`.
template <bool rational>
void copy_controls(const Controls &from, int degree, Controls &to) {
  std::copy(from.x, from.x + degree + 1, to.x);
  std::copy(from.y, from.y + degree + 1, to.y);
  if (rational)
    std::copy(from.w, from.w + degree + 1, to.w);
}

// Three sets of control points that the search passes around by pointer:
// the curve from a on, a probe's right part, the accepted probe's.
struct Workspace {
  Controls store[3];
  Controls *rest = &store[0];
  Controls *scratch = &store[1];
  Controls *best = &store[2];
  Controls piece;
};

// The longest accepted probe from a, found as described above: its end,
// bound and limit, its right part in *work.best.
struct Probe {
  float end = 0.0f;
  double bound = 0.0;
  double limit = 0.0;
};

enum class Search { found, unresolvable };

// The growth of the bound with the length: from this probe and the one
// before where they tell it, else the square of a curved piece. Formed only
// where the next probe needs it: a search mostly ends at its first probe.
double bound_growth(double length, double bound, double previous_length,
                    double previous_bound) {
  if (previous_length > 0.0 && previous_bound > 0.0 && bound > 0.0 &&
      bound < infinity) {
    const double measured =
        std::log(bound / previous_bound) / std::log(length / previous_length);
    if (measured >= 1.0 && measured <= 8.0)
      return measured;
  }
  return 2.0;
}

template <bool rational>
Search find_piece(const Flattening &flat, Workspace &work, float a,
                  double guess, Probe &best) {
  const int n = flat.degree;
  const double widest_limit = flat.tolerance * (1.0 - relative_margin) -
                              magnitude_margin * flat.magnitude;
  bool accepted = false;
  double accepted_length = 0.0;
  double rejected_length = infinity;
  int rejections = 0;
  double last_length = 0.0;
  double last_bound = 0.0;
  float b = probe_end(a, std::max(guess, flat.floor_length));
  for (int probes = 1;; ++probes) {
    const Controls *tested = work.rest;
    if (b < 1.0f) {
      const double remaining = 1.0 - static_cast<double>(a);
      const double alpha = (1.0 - static_cast<double>(b)) / remaining;
      const double beta =
          (static_cast<double>(b) - static_cast<double>(a)) / remaining;
      split<rational>(*work.rest, n, alpha, beta, work.piece, *work.scratch);
      tested = &work.piece;
    }
    const PieceBound bound =
        piece_bound<rational>(*tested, n, flat.basis, widest_limit);
    const double limit = flat.tolerance * (1.0 - relative_margin) -
                         magnitude_margin * flat.magnitude * bound.rho;
    const double length = static_cast<double>(b) - static_cast<double>(a);
    const double previous_length = last_length;
    const double previous_bound = last_bound;
    last_length = length;
    last_bound = bound.value;
    double next;
    if (bound.value <= limit) {
      accepted = true;
      accepted_length = length;
      best = {b, bound.value, limit};
      std::swap(work.scratch, work.best);
      const bool far = 1.0 - static_cast<double>(b) > far_lengths * length;
      const double share = far ? far_share : near_share;
      if (b == 1.0f || bound.value >= share * limit || probes >= max_probes)
        return Search::found;
      next = 4.0 * length;
      if (bound.value > 0.0) {
        const double power =
            bound_growth(length, bound.value, previous_length, previous_bound);
        next = length *
               std::min(4.0, 0.99 * std::pow(limit / bound.value, 1.0 / power));
      }
    } else {
      if (!accepted && b == std::nextafter(a, 2.0f))
        return Search::unresolvable;
      rejected_length = length;
      if (accepted && probes >= max_probes)
        return Search::found;
      double shrink = 0.5;
      if (rejections < 2 && limit > 0.0 && bound.value < infinity) {
        const double power =
            bound_growth(length, bound.value, previous_length, previous_bound);
        shrink =
            std::min(0.97, 0.97 * std::pow(limit / bound.value, 1.0 / power));
      }
      next = length * shrink;
      if (!accepted && length > flat.floor_length)
        next = std::max(next, flat.floor_length);
      ++rejections;
    }
    if (accepted) {
      // Between the longest accepted and the shortest rejected length.
      if (rejected_length < 1.02 * accepted_length)
        return Search::found;
      if (rejected_length < infinity &&
          !(next > 1.01 * accepted_length && next < 0.99 * rejected_length))
        next = 0.5 * (accepted_length + rejected_length);
    }
    float end = probe_end(a, next);
    if (accepted && end <= best.end)
      return Search::found;
    // Before any acceptance each probe ends strictly below the last, so the
    // search ends, at worst at the next float after a.
    if (!accepted && end >= b)
      end = std::max(std::nextafter(b, 0.0f), std::nextafter(a, 2.0f));
    b = end;
  }
}

// The parameters of the polyline into `ts`; false with the error pending.
template <bool rational>
bool polyline_parameters(const Flattening &flat, FloatValues &ts) {
  if (!ts.append(0.0f))
    return false;
  Workspace work;
  copy_controls<rational>(flat.original, flat.degree, *work.rest);
  float a = 0.0f;
  int chained = 0;
  double guess =
      curvature_step<rational>(*work.rest, flat.degree, a, flat.tolerance);
  Probe best;
  double previous_ideal = 0.0;
  while (a < 1.0f) {
    if (chained == max_chained) {
      split<rational>(flat.original, flat.degree, 1.0 - static_cast<double>(a),
                      static_cast<double>(a), work.piece, *work.rest);
      chained = 0;
    }
    if (find_piece<rational>(flat, work, a, guess, best) ==
        Search::unresolvable) {
      refuse_tolerance("tolerance %R is finer than single-precision "
                       "parameters can resolve on this curve, near t = %R",
                       flat.tolerance, static_cast<double>(a));
      return false;
    }
    if (static_cast<std::size_t>(ts.size()) > max_segments) {
      refuse_tolerance("tolerance %R needs more than 2**20 segments on this "
                       "curve",
                       flat.tolerance);
      return false;
    }
    if (!ts.append(best.end))
      return false;
    const double length =
        static_cast<double>(best.end) - static_cast<double>(a);
    // The length the accepted piece's bound predicts for its own curvature,
    // carried on by the trend from the piece before.
    const double ideal =
        best.bound > 0.0
            ? length * std::min(4.0, std::sqrt(best.limit / best.bound))
            : 4.0 * length;
    const double trend =
        previous_ideal > 0.0
            ? std::min(1.4, std::max(0.7, ideal / previous_ideal))
            : 1.0;
    guess = 0.99 * ideal * trend;
    previous_ideal = ideal;
    a = best.end;
    std::swap(work.rest, work.best);
    ++chained;
  }
  return true;
}

// The largest magnitude of a coordinate.
double coordinate_magnitude(const float *x, const float *y, Py_ssize_t count) {
  double largest = 0.0;
  for (Py_ssize_t i = 0; i < count; ++i)
    largest = std::max({largest, std::fabs(static_cast<double>(x[i])),
                        std::fabs(static_cast<double>(y[i]))});
  return largest;
}

// The estimate of the refusals: Wang's count for the homogeneous numerator,
// relative to the control point of the largest weight (the first of them),
// whose own term then vanishes. Scaling every weight by one power of two
// scales the numerator and the least weight alike, exactly.
double segment_estimate(const float *x, const float *y, const double *weights,
                        int degree, double tolerance) {
  int origin = 0;
  double least = infinity;
  for (int i = 0; i <= degree; ++i) {
    if (weights[i] > weights[origin])
      origin = i;
    least = std::min(least, weights[i]);
  }
  double ex[max_control_points];
  double ey[max_control_points];
  for (int i = 0; i <= degree; ++i) {
    ex[i] = weights[i] *
            (static_cast<double>(x[i]) - static_cast<double>(x[origin]));
    ey[i] = weights[i] *
            (static_cast<double>(y[i]) - static_cast<double>(y[origin]));
  }
  const double bend = norm(second_difference_bound(ex, degree),
                           second_difference_bound(ey, degree));
  return std::ceil(std::sqrt(bend / (4.0 * tolerance * least)));
}

// The checks that follow the control points' and the tolerance's own, and
// the curve in double; false with the error pending.
template <bool rational>
bool prepare_flattening(const float *x, const float *y, const double *weights,
                        Py_ssize_t count, const double *binomial,
                        double tolerance, Flattening &flat) {
  flat.degree = static_cast<int>(count - 1);
  flat.tolerance = tolerance;
  flat.magnitude = coordinate_magnitude(x, y, count);
  if (tolerance < tolerance_floor * flat.magnitude) {
    refuse_tolerance("tolerance %R is below 2**-20 of the largest coordinate "
                     "magnitude %R, the rounding of the vertices themselves",
                     tolerance, flat.magnitude);
    return false;
  }
  double scaled[max_control_points];
  double largest = 0.0;
  for (Py_ssize_t i = 0; i < count; ++i)
    largest = std::max(largest, rational ? weights[i] : 1.0);
  int exponent;
  std::frexp(largest, &exponent);
  for (Py_ssize_t i = 0; i < count; ++i) {
    scaled[i] = rational ? std::ldexp(weights[i], 1 - exponent) : 1.0;
    flat.original.x[i] = static_cast<double>(x[i]) * scaled[i];
    flat.original.y[i] = static_cast<double>(y[i]) * scaled[i];
    flat.original.w[i] = scaled[i];
  }
  fill_node_basis(flat.degree, binomial, flat.basis);
  const double estimate =
      segment_estimate(x, y, scaled, flat.degree, tolerance);
  if (estimate > static_cast<double>(max_segments)) {
    refuse_tolerance("tolerance %R needs more than 2**20 segments on this "
                     "curve, by an estimate of %R",
                     tolerance, estimate);
    return false;
  }
  flat.floor_length = rational ? 0.0 : 1.0 / std::max(estimate, 1.0);
  return true;
}

bool check_tolerance(double tolerance) {
  if (tolerance > 0.0 && tolerance < infinity)
    return true;
  refuse_tolerance("tolerance must be a positive finite number, not %R",
                   tolerance);
  return false;
}

// The weights that keep the curve inside its control polygon's hull.
bool check_weights(const RationalCurve &curve) {
  if (curve.count == 0) {
    quorvane::raise_with_message(
        PyExc_ValueError,
        OwnedRef(PyUnicode_FromString("a rational curve needs at least one "
                                      "control point to be drawn")));
    return false;
  }
  constexpr double least = 0x1p-126;
  const double most = static_cast<double>(std::numeric_limits<float>::max());
  for (Py_ssize_t i = 0; i < curve.count; ++i) {
    const double w = curve.weight[i];
    if (!(w >= least && w <= most)) {
      const OwnedRef shown(PyFloat_FromDouble(w));
      if (shown)
        quorvane::raise_with_message(
            PyExc_ValueError,
            OwnedRef(PyUnicode_FromFormat(
                "weights must lie between 2**-126 and the largest "
                "single-precision value to be drawn, not %R at index %zd",
                shown.get(), i)));
      return false;
    }
  }
  return true;
}

// The binomial row of a degree, as the evaluators form it.
void binomials_of(int degree, double *binomial) {
  double row[max_control_points] = {1.0};
  for (int n = 1; n <= degree; ++n) {
    row[n] = 1.0;
    for (int i = n - 1; i > 0; --i)
      row[i] = row[i] + row[i - 1];
  }
  std::copy(row, row + degree + 1, binomial);
}

// The parameters of a prepared curve, or null with the error pending.
template <bool rational>
bool curve_parameters(const float *x, const float *y, const double *weights,
                      Py_ssize_t count, double tolerance, FloatValues &ts) {
  double binomial[max_control_points];
  binomials_of(static_cast<int>(count - 1), binomial);
  Flattening flat;
  if (!prepare_flattening<rational>(x, y, weights, count, binomial, tolerance,
                                    flat))
    return false;
  if (count == 1)
    return ts.append(0.0f) && ts.append(1.0f);
  return polyline_parameters<rational>(flat, ts);
}

PyObject *parameter_list(const FloatValues &ts) {
  OwnedRef result(PyList_New(ts.size()));
  if (!result)
    return nullptr;
  for (Py_ssize_t k = 0; k < ts.size(); ++k) {
    PyObject *t = PyFloat_FromDouble(static_cast<double>(ts[k]));
    if (!t)
      return nullptr;
    PyList_SET_ITEM(result.get(), static_cast<Py_ssize_t>(k), t);
  }
  return result.release();
}

template <typename Curve>
PyObject *vertex_list(const Curve &curve, const FloatValues &ts) {
  OwnedRef result(PyList_New(ts.size()));
  if (!result)
    return nullptr;
  for (Py_ssize_t k = 0; k < ts.size(); ++k) {
    PyObject *point = make_point(curve_point(curve, ts[k]));
    if (!point)
      return nullptr;
    PyList_SET_ITEM(result.get(), static_cast<Py_ssize_t>(k), point);
  }
  return result.release();
}

// The control points and the tolerance of bezier_curve_polyline(...): the
// argument count and the tolerance as the parser's "d" takes them, then the
// control points as one call of bezier_curve takes them. False with the
// error pending.
bool bezier_arguments(const char *name, PyObject *const *args, Py_ssize_t nargs,
                      PyObject *kwnames, BezierCurve &curve,
                      double &tolerance) {
  if (quorvane::refuse_keywords(name, kwnames))
    return false;
  PyObject *points;
  OwnedRef parsed;
  if (nargs == 2 && PyFloat_CheckExact(args[1])) {
    points = args[0];
    tolerance = PyFloat_AS_DOUBLE(args[1]);
  } else {
    parsed = quorvane::argument_tuple(args, nargs);
    if (!parsed || !PyArg_ParseTuple(parsed.get(), "Od", &points, &tolerance))
      return false;
  }
  return prepare_curve(points, curve) && check_tolerance(tolerance);
}

bool rational_arguments(const char *name, PyObject *const *args,
                        Py_ssize_t nargs, PyObject *kwnames,
                        RationalCurve &curve, double &tolerance) {
  if (quorvane::refuse_keywords(name, kwnames))
    return false;
  PyObject *points;
  PyObject *weights;
  OwnedRef parsed;
  if (nargs == 3 && PyFloat_CheckExact(args[2])) {
    points = args[0];
    weights = args[1];
    tolerance = PyFloat_AS_DOUBLE(args[2]);
  } else {
    parsed = quorvane::argument_tuple(args, nargs);
    if (!parsed ||
        !PyArg_ParseTuple(parsed.get(), "OOd", &points, &weights, &tolerance))
      return false;
  }
  return prepare_curve(points, weights, curve) && check_tolerance(tolerance) &&
         check_weights(curve);
}

bool bezier_parameters(const BezierCurve &curve, double tolerance,
                       FloatValues &ts) {
  return curve_parameters<false>(curve.x, curve.y, nullptr, curve.count,
                                 tolerance, ts);
}

bool rational_parameters(const RationalCurve &curve, double tolerance,
                         FloatValues &ts) {
  return curve_parameters<true>(curve.x, curve.y, curve.weight, curve.count,
                                tolerance, ts);
}

} // namespace

PyObject *bezier_curve_polyline_parameters(PyObject *, PyObject *const *args,
                                           Py_ssize_t nargs,
                                           PyObject *kwnames) {
  BezierCurve curve;
  double tolerance;
  FloatValues ts;
  if (!bezier_arguments("bezier_curve_polyline_parameters", args, nargs,
                        kwnames, curve, tolerance) ||
      !bezier_parameters(curve, tolerance, ts))
    return nullptr;
  return parameter_list(ts);
}

// The vertices are bezier_curve's points at the parameters above.
PyObject *bezier_curve_polyline(PyObject *, PyObject *const *args,
                                Py_ssize_t nargs, PyObject *kwnames) {
  BezierCurve curve;
  double tolerance;
  FloatValues ts;
  if (!bezier_arguments("bezier_curve_polyline", args, nargs, kwnames, curve,
                        tolerance) ||
      !bezier_parameters(curve, tolerance, ts))
    return nullptr;
  return vertex_list(curve, ts);
}

PyObject *rational_bezier_curve_polyline_parameters(PyObject *,
                                                    PyObject *const *args,
                                                    Py_ssize_t nargs,
                                                    PyObject *kwnames) {
  RationalCurve curve;
  double tolerance;
  FloatValues ts;
  if (!rational_arguments("rational_bezier_curve_polyline_parameters", args,
                          nargs, kwnames, curve, tolerance) ||
      !rational_parameters(curve, tolerance, ts))
    return nullptr;
  return parameter_list(ts);
}

// The vertices are rational_bezier_curve's points at the parameters above.
PyObject *rational_bezier_curve_polyline(PyObject *, PyObject *const *args,
                                         Py_ssize_t nargs, PyObject *kwnames) {
  RationalCurve curve;
  double tolerance;
  FloatValues ts;
  if (!rational_arguments("rational_bezier_curve_polyline", args, nargs,
                          kwnames, curve, tolerance) ||
      !rational_parameters(curve, tolerance, ts))
    return nullptr;
  return vertex_list(curve, ts);
}

} // namespace arcwright
