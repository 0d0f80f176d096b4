// Flattening a curve: the parameters of a polyline that stays within a
// tolerance of the curve with close to the fewest segments, and its vertices.
//
// What is guaranteed. For parameters t0 = 0 < t1 < ... < tm = 1, single-
// precision values, every point of the exact curve (real arithmetic on the
// converted control points and the weights as read) with parameter in
// [tk, tk+1] is within the tolerance of the chord, the segment joining the
// exact curve points at tk and tk+1.
//
// Why it holds, on top of the argument of a curve's pieces (pieces.h), whose
// setup and notation it takes: u = 2**-53, n <= 19 the degree, M the
// largest magnitude of a converted coordinate; tol is the tolerance (tol >=
// 2**-20 M, or the call is refused). The polynomial curve is the rational
// one with every weight 1, never computed.
//  1. The computed piece. The piece on [a, b] comes from at most 18 passes
//     of depth n (one from the control points at a, at most 16 splits
//     chained from there, the split at b, each a split of [a, 1]): at most
//     342 levels, so by item 2 of the pieces' argument eps <= 1722u, and
//     S~ is within E = 4872uM of the exact piece S for every v.
//  2. The model chord. A = fl(X_0 / w_0, Y_0 / w_0), B likewise from index
//     n (for the polynomial curve, X_0 and X_n themselves), D = fl(B - A),
//     and the model chord is [A, A + D]. Its ends are within E + 5uM of
//     S(0) and S(1), the exact chord's ends; a segment moves by no more
//     than its ends do, so for every v
//       dist(S(v), chord) <= dist(S~(v), [A, A + D]) + 2E + 5uM,
//     and 2E + 5uM <= 9749uM. It remains to bound dist(S~(v), [A, A + D])
//     in real arithmetic on doubles, and the rounding of that bound.
//  3. Three bounds, with V_i = (X_i - A_x w_i, Y_i - A_y w_i), so that
//     S~(v) - A = V(v) / W(v), V = sum V_i B_i and W = sum w_i B_i > 0:
//     a. to the point A: |S~ - A| <= max |V_i| / w_i (a ratio of convex
//        combinations of positive weights);
//     b. to the segment: with L = |D| > 0, c(v) = V(v) x D and g(v) =
//        V(v) . D (Bernstein coefficients c_i = V_i x D, g_i = V_i . D),
//        S~ lies at signed distance c / (L W) from the line and at position
//        g / (L W) along it, so its distance to [A, A + D] is exactly
//        sqrt(d**2 + x**2) with d = |c| / (L W) and x = max(0, -g / (L W),
//        g / (L W) - L). Upper bounds of sup |c| / W, sup -g / W and
//        sup g / W (the ratio bounds, item 3 of the pieces' argument) give
//        one of the distance. Using x, not only d, is what makes it the
//        segment's distance, not the line's;
//     c. for the polynomial curve only: the second derivative of S~ lies in
//        the hull of n (n - 1) (Q_i - 2 Q_{i+1} + Q_{i+2}), Q_i = (X_i,
//        Y_i), so its length is at most F2 = n (n - 1) max |second
//        difference|, and S~ deviates from its linear interpolation
//        (1 - v) Q_0 + v Q_n, a point of [Q_0, Q_n], by at most F2 / 8;
//        Q_0 = A and Q_n is within 3uM of A + D.
//  4. Rounding of the bounds. |V_i| <= 2.9 M w_i, |c_i|, |g_i| <= 2.9 M L
//     w_i. The computed V_i err by at most 3uM w_i per coordinate, c_i and
//     g_i by at most 20uM L w_i; so by item 4 of the pieces' argument, with
//     Phi = 2.9 M L and delta = 20uM L, each ratio bound by at most rho (390
//     Phi + 160 M L) u <= 1400uM L rho, and after the division by the
//     computed L and the final square root, the bound b~ of item 3 by
//     1500uM rho + 8u b~. Bounds a and c and the hulls err by less.
//  5. The test. A piece is accepted when b~ <= tol (1 - 2**-40) - 2**-36 M
//     rho, 2**-36 M = 131072uM. Then, by items 2 and 4, every point of the
//     exact piece is within b~ (1 + 8u) + 1500uM rho + 9749uM < tol of the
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
// 0.99) or, for the first piece, from the curvature at 0. From degree 5,
// where a probe costs most, a first probe that follows a piece not found at
// its first probe, or whose prediction the trend clipped, or that starts the
// curve, is sized instead by the start model: the Taylor polynomial of the
// curve from a to degree 4, whose distance from its chord (sampled at the
// nodes, across and beyond the chord as the bound measures it) gives one
// step, from the curvature's prediction, towards 0.93 of the limit (the
// bound runs about 2% above the model). A rejected probe shrinks, and an
// accepted one whose bound is below 0.9 of the limit grows (below 0.6 where
// more than 8 lengths of it remain after it: there a piece a little short
// costs a small share of many segments, and a second probe nearly as much
// as the first): from one probe by the square law, from two by the fixed
// point of the secant through their predictions length sqrt(tol / bound),
// where that is the step of a bound growing as a power from 1/2 to 8 of the
// length (by half after two rejections); once a probe is accepted and a
// longer one rejected, the next lies between them. At most 6 probes in all
// once one is accepted (those before it counted too); before that each
// probe ends strictly below the last, so the search ends, accepted or at a
// piece one step long. The right part of each accepted split is the next
// piece's start, so a probe costs one pass; every 16 pieces the start is
// computed again from the control points, which bounds the chain of item 1.
// The predictions only choose where to probe: a piece is accepted by the
// test of item 5 alone. Every decision is formed from +, -, *, / and square
// roots of doubles and roundings to single precision, each correctly
// rounded on every platform, with no libm function and nothing that depends
// on vector width, so the parameters are the same bits everywhere.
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
#include <cstdint>
#include <cstring>
#include <limits>

#include "curves.h"
#include "float_values.h"
#include "pieces.h"
#include "prepared_curves.h"
#include "tolerance_arguments.h"

namespace arcwright {

namespace {

constexpr std::size_t max_segments = max_pieces;
// Probes for one piece, at most.
constexpr int max_probes = 6;
// An accepted probe whose bound reaches this share of the limit ends the
// search; the second share where more than `far_lengths` of its length
// remain after it.
constexpr double near_share = 0.9;
constexpr double far_share = 0.6;
constexpr double far_lengths = 8.0;
// From this degree a first probe after an unsteady piece is sized by the
// start model, at this share of the limit (the bound runs about 2% above the
// model's distance).
constexpr int modelled_degree = 5;
constexpr double model_aim = 0.93;
// Pieces chained from one start computed from the control points.
constexpr int max_chained = 16;
constexpr double relative_margin = 0x1p-40;
constexpr double magnitude_margin = 0x1p-36;
constexpr double tolerance_floor = 0x1p-20;

// The bound of item 3c.
double bend_bound(const Controls &piece, int degree) {
  return norm(second_difference_bound(piece.x, degree),
              second_difference_bound(piece.y, degree)) /
         8.0;
}

// b~ of item 3, and the rho of its rounding.
struct PieceBound {
  double value;
  double rho;
};

// The bound of item 3a. For the polynomial curve the largest squared length
// is taken first and its root once: the root is monotonic, so that is the
// largest root, bit for bit.
template <bool rational>
double point_bound(const double *vx, const double *vy, const Controls &piece,
                   int degree) {
  double largest = 0.0;
  for (int i = 0; i <= degree; ++i) {
    if (rational)
      largest = std::max(largest, norm(vx[i], vy[i]) / piece.w[i]);
    else
      largest = std::max(largest, vx[i] * vx[i] + vy[i] * vy[i]);
  }
  return rational ? largest : std::sqrt(largest);
}

// b~ of item 3, and the rho of its rounding. The point bound, which only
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
  // The chord's length where it is formed: for the polynomial curve the
  // point bound is at least that (its last term is the chord itself).
  double chord = 0.0;
  // Bound c is the exact deviation of a parabolic arc: always formed for a
  // quadratic, and for higher degrees where the others do not meet `limit`.
  if (!rational && n == 2)
    bound.value = bend_bound(piece, n);
  const double length2 = dx * dx + dy * dy;
  // Item 7: shorter chords are left to the point bound.
  if (length2 >= 0x1p-900) {
    const double length = std::sqrt(length2);
    chord = length;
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
  if (!(bound.value <= limit) && (rational || chord < bound.value)) {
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
  const NodeBasis *basis = nullptr;
  double binomial[max_control_points];
  double tolerance = 0.0;
  double magnitude = 0.0;
  // Probes never go below this parameter length (item on refusals).
  double floor_length = 0.0;
};

// The float after x (x >= 0) and the one before it (x > 0), as
// std::nextafter gives them, with no call.
float float_after(float x) {
  std::uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = bits + 1;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

float float_before(float x) {
  std::uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = bits - 1;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// The end of a probe of length h from a: the largest float at most a + h,
// but at least the next float after a and at most 1.
float probe_end(float a, double h) {
  const double target = static_cast<double>(a) + h;
  if (!(target < 1.0))
    return 1.0f;
  auto b = static_cast<float>(target);
  if (static_cast<double>(b) > target)
    b = float_before(b);
  if (b <= a)
    b = float_after(a);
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
  int probes = 0;
};

enum class Search { found, unresolvable };

// One probe of the search: its length, bound and limit.
struct Sample {
  double length = 0.0;
  double bound = 0.0;
  double limit = 0.0;
  // sqrt(limit / bound), once a step has needed it.
  double root = 0.0;
};

// The length at which a probe's bound would meet its limit, over its own
// length. From one probe: a curved piece's deviation grows with the square
// of its length, so sqrt(limit / bound). From two: each one's ideal
// I = length sqrt(limit / bound), which is the answer where the bound goes
// with the square of the length, and the fixed point of I's secant through
// both, over the last length (sigma - m) / (1 - m) with sigma the last root
// and m the secant's slope; taken where it is the step of a bound growing
// with a power of the length from 1/2 to 8, the square's otherwise. Formed
// only where the next probe needs it: a search mostly ends at its first
// probe.
double step_to_limit(Sample &last, Sample &before) {
  const double ratio = last.limit / last.bound;
  const double root = std::sqrt(ratio);
  last.root = root;
  if (!(before.length > 0.0 && before.bound > 0.0 && before.bound < infinity &&
        before.limit > 0.0 && before.length != last.length))
    return root;
  if (!(before.root > 0.0))
    before.root = std::sqrt(before.limit / before.bound);
  const double slope = (last.length * root - before.length * before.root) /
                       (last.length - before.length);
  if (!(slope < 1.0))
    return root;
  const double step = (root - slope) / (1.0 - slope);
  const double step8 = (step * step) * (step * step);
  const double eighth = step8 * step8;
  const double half = ratio * ratio;
  const bool within = ratio >= 1.0 ? step <= half && eighth >= ratio
                                   : step >= half && eighth <= ratio;
  return within ? step : root;
}

// A model of the pieces from a, for sizing a first probe and never for
// accepting one: the Taylor polynomial of the rest of the curve at its start
// to degree 4, as the coefficients of v, v**2, v**3 and v**4 relative to the
// start (v the rest's own parameter). The k-th is C(n, k) times the k-th
// forward difference of the rest's control points.
struct StartModel {
  double x[4] = {};
  double y[4] = {};
};

StartModel start_model(const Controls &rest, const double *binomial) {
  constexpr int order = 4;
  double dx[order + 1];
  double dy[order + 1];
  for (int j = 0; j <= order; ++j) {
    dx[j] = rest.x[j];
    dy[j] = rest.y[j];
  }
  for (int k = 1; k <= order; ++k)
    for (int j = order; j >= k; --j) {
      dx[j] = dx[j] - dx[j - 1];
      dy[j] = dy[j] - dy[j - 1];
    }
  StartModel model;
  for (int k = 1; k <= order; ++k) {
    model.x[k - 1] = binomial[k] * dx[k];
    model.y[k - 1] = binomial[k] * dy[k];
  }
  return model;
}

// (k / K)**p for the inner nodes k = 1 .. K - 1 and p = 1 .. 4, exact.
struct NodePowers {
  double value[node_count - 1][4];
  constexpr NodePowers() : value() {
    for (int k = 1; k < node_count; ++k) {
      const double t = static_cast<double>(k) / node_count;
      value[k - 1][0] = t;
      value[k - 1][1] = t * t;
      value[k - 1][2] = t * t * t;
      value[k - 1][3] = t * t * t * t;
    }
  }
};
constexpr NodePowers node_powers;

// The model's largest distance from its chord on [0, s] of the rest's
// parameter, sampled at the inner nodes, as the bound measures it: across
// the chord's line and beyond its ends. With a_p the model's terms at s and
// D = sum a_p its chord, at t the point is sum a_p t**p, at
// sum_p (a_p x D) t**p / |D| across the line and at sum_p (a_p . D) t**p / |D|
// along it.
double model_deviation(const StartModel &model, double s) {
  const double s2 = s * s;
  const double power[4] = {s, s2, s2 * s, s2 * s2};
  double ax[4];
  double ay[4];
  for (int p = 0; p < 4; ++p) {
    ax[p] = model.x[p] * power[p];
    ay[p] = model.y[p] * power[p];
  }
  const double dx = (ax[0] + ax[1]) + (ax[2] + ax[3]);
  const double dy = (ay[0] + ay[1]) + (ay[2] + ay[3]);
  const double length2 = dx * dx + dy * dy;
  if (!(length2 > 0.0))
    return infinity;
  double across[4];
  double along[4];
  for (int p = 0; p < 4; ++p) {
    across[p] = ax[p] * dy - ay[p] * dx;
    along[p] = ax[p] * dx + ay[p] * dy;
  }
  double apart = 0.0;
  double beyond = 0.0;
  for (int k = 0; k < node_count - 1; ++k) {
    const double *t = node_powers.value[k];
    const double c = (across[0] * t[0] + across[1] * t[1]) +
                     (across[2] * t[2] + across[3] * t[3]);
    const double g = (along[0] * t[0] + along[1] * t[1]) +
                     (along[2] * t[2] + along[3] * t[3]);
    apart = std::max(apart, std::fabs(c));
    beyond = std::max(beyond, std::max(-g, g - length2));
  }
  return std::sqrt((apart * apart + beyond * beyond) / length2);
}

// One step from the rest's length s towards the length at which the model
// meets `target`, taking its distance to grow with the square of the
// length, within a quarter to four times s.
double model_length(const StartModel &model, double target, double s) {
  const double deviation = model_deviation(model, s);
  if (!(deviation < infinity))
    return s;
  const double step = deviation > 0.0 ? std::sqrt(target / deviation) : 4.0;
  return s * std::min(4.0, std::max(0.25, step));
}

template <bool rational>
Search find_piece(const Flattening &flat, Workspace &work, float a,
                  double guess, bool steady, Probe &best) {
  const int n = flat.degree;
  const double widest_limit = flat.tolerance * (1.0 - relative_margin) -
                              magnitude_margin * flat.magnitude;
  const double remaining = 1.0 - static_cast<double>(a);
  if (!rational && n >= modelled_degree && !steady) {
    const StartModel model = start_model(*work.rest, flat.binomial);
    const double from =
        curvature_step<rational>(*work.rest, n, a, flat.tolerance);
    guess = remaining *
            model_length(model, model_aim * widest_limit, from / remaining);
  }
  bool accepted = false;
  double accepted_length = 0.0;
  double rejected_length = infinity;
  int rejections = 0;
  Sample last;
  float b = probe_end(a, std::max(guess, flat.floor_length));
  for (int probes = 1;; ++probes) {
    const Controls *tested = work.rest;
    if (b < 1.0f) {
      const double alpha = (1.0 - static_cast<double>(b)) / remaining;
      const double beta =
          (static_cast<double>(b) - static_cast<double>(a)) / remaining;
      split<rational>(*work.rest, n, alpha, beta, work.piece, *work.scratch);
      tested = &work.piece;
    }
    const PieceBound bound =
        piece_bound<rational>(*tested, n, *flat.basis, widest_limit);
    const double limit = flat.tolerance * (1.0 - relative_margin) -
                         magnitude_margin * flat.magnitude * bound.rho;
    const double length = static_cast<double>(b) - static_cast<double>(a);
    Sample before = last;
    last = {length, bound.value, limit, 0.0};
    double next;
    if (bound.value <= limit) {
      accepted = true;
      accepted_length = length;
      best = {b, bound.value, limit, probes};
      std::swap(work.scratch, work.best);
      const bool far = 1.0 - static_cast<double>(b) > far_lengths * length;
      const double share = far ? far_share : near_share;
      if (b == 1.0f || bound.value >= share * limit || probes >= max_probes)
        return Search::found;
      next = 4.0 * length;
      if (bound.value > 0.0)
        next = length * std::min(4.0, 0.99 * step_to_limit(last, before));
    } else {
      if (!accepted && b == float_after(a))
        return Search::unresolvable;
      rejected_length = length;
      if (accepted && probes >= max_probes)
        return Search::found;
      double shrink = 0.5;
      if (rejections < 2 && limit > 0.0 && bound.value < infinity)
        shrink = std::min(0.97, 0.97 * step_to_limit(last, before));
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
      end = std::max(float_before(b), float_after(a));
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
  // Whether the last piece was found at its first probe, with a prediction
  // that the trend did not have to clip: then the next one's is trusted.
  bool steady = false;
  while (a < 1.0f) {
    if (chained == max_chained) {
      split<rational>(flat.original, flat.degree, 1.0 - static_cast<double>(a),
                      static_cast<double>(a), work.piece, *work.rest);
      chained = 0;
    }
    if (find_piece<rational>(flat, work, a, guess, steady, best) ==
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
    const double change = previous_ideal > 0.0 ? ideal / previous_ideal : 1.0;
    const double trend = std::min(1.4, std::max(0.7, change));
    guess = 0.99 * ideal * trend;
    steady = best.probes == 1 && change > 0.7 && change < 1.4;
    previous_ideal = ideal;
    a = best.end;
    std::swap(work.rest, work.best);
    ++chained;
  }
  return true;
}

// The checks that follow the control points' and the tolerance's own, and
// the curve in double; false with the error pending.
template <bool rational>
bool prepare_flattening(const float *x, const float *y, const double *weights,
                        Py_ssize_t count, double tolerance, Flattening &flat) {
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
  homogeneous_controls(x, y, weights, count, rational, flat.original, scaled);
  flat.basis = &node_basis(flat.degree);
  binomials_of(flat.degree, flat.binomial);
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

// The parameters of a prepared curve, or null with the error pending.
template <bool rational>
bool curve_parameters(const float *x, const float *y, const double *weights,
                      Py_ssize_t count, double tolerance, FloatValues &ts) {
  Flattening flat;
  if (!prepare_flattening<rational>(x, y, weights, count, tolerance, flat))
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
  if (!curve_and_tolerance("bezier_curve_polyline_parameters", args, nargs,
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
  if (!curve_and_tolerance("bezier_curve_polyline", args, nargs, kwnames, curve,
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
  if (!curve_and_tolerance("rational_bezier_curve_polyline_parameters", args,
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
  if (!curve_and_tolerance("rational_bezier_curve_polyline", args, nargs,
                           kwnames, curve, tolerance) ||
      !rational_parameters(curve, tolerance, ts))
    return nullptr;
  return vertex_list(curve, ts);
}

} // namespace arcwright
