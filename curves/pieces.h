// A curve's pieces: the machinery that everything which subdivides a curve
// shares (homogeneous control points in double, de Casteljau splits, the
// Bernstein hull and node bounds, second differences), and the part of the
// rounding argument that every user of it cites. Each user adds an argument
// of its own on top (the polyline's distance to a chord, for one).
//
// The exact curve is real arithmetic on the converted control points P_i =
// (x_i, y_i) and the weights w_i as read (every weight 1 for the polynomial
// curve), t in [0, 1]. Let u = 2**-53, n <= 19 the degree and M the largest
// magnitude of a converted coordinate.
//
// Setup. The weights are first scaled by one power of two so that the
// largest lies in [1, 2): exact, and the curve is unchanged. The homogeneous
// control points (w_i x_i, w_i y_i, w_i) are formed in double; the products
// round once (relatively by at most u) for the rational curve, and for the
// polynomial curve, whose weights are all 1, they are exact.
//  1. The exact piece. On [a, b] the curve is S(v) = C(a + (b - a) v),
//     v in [0, 1], the rational curve of the homogeneous control points
//     H*_i = (w*_i x*_i, w*_i y*_i, w*_i), the blossom of the homogeneous
//     curve at (a, ..., a, b, ..., b) with n - i arguments a. They are
//     convex combinations of positive values, so w*_i > 0 and |x*_i|,
//     |y*_i| <= M.
//  2. A chain of l levels. A de Casteljau pass of depth n is n levels of
//     r = alpha p + beta q. Where a pass splits a piece at s (its exact
//     weights 1 - s and s), let its computed alpha and beta each lie within
//     3.01u relatively of 1 - s and s: a pass at a from the control points
//     with alpha = fl(1 - a) and beta = a, and a split of [a, c] at b, all
//     three single-precision values, with alpha = fl(fl(c - b) / fl(c - a))
//     and beta = fl(fl(b - a) / fl(c - a)), always do. Then each level,
//     rounded twice more, gives r = alpha* p (1 + e) + beta* q (1 + e') with
//     |e|, |e'| <= 5.02u and alpha* + beta* = 1. By induction over the
//     levels, with eps_0 = u for the rational curve's start (0 for the
//     polynomial curve) and eps_{j+1} = eps_j + 5.02u (1 + eps_j): the
//     computed piece H_i = (X_i, Y_i, w_i) has |w_i - w*_i| <= eps w*_i and
//     |X_i - X*_i| <= eps M w*_i, since the weights are positive and |X*| <=
//     M w*. For l <= 2**30 levels eps_l = (1 + u)(1 + 5.02u)**l - 1 <= (1 +
//     5.03 l) u. So S~(v) = sum X_i B_i(v) / sum w_i B_i(v), in real
//     arithmetic on the computed doubles, is within E_l = 2.83 (1 + 5.03 l)
//     uM of S(v) for every v: each coordinate within 2 eps_l M / (1 -
//     eps_l), the length within sqrt(2) times that. Each user counts its own
//     chain's levels.
//  3. Ratio bounds. An upper bound of sup f / W on [0, 1] for Bernstein
//     coefficients f_i and w_i > 0: max f_i / w_i (the hull), or the smaller
//     of that and this where this is below the hull by more than its
//     rounding (a tie in real arithmetic is left to the hull, whose rho in
//     item 4 is 1). Sample at the nodes v_k = k / K, K = 8: s = max(0,
//     max_k f(v_k) / W(v_k)), m = min_k W(v_k); F and G, n (n - 1) times the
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
//  4. The rounding of the ratio bounds. Let the computed f_i lie within
//     delta w_i of the coefficients f*_i the caller reasons about, with
//     |f_i|, |f*_i| <= Phi w_i, and the w_i be the computed piece's doubles
//     themselves; rho = max w_i / m (1 for the polynomial curve, and 1
//     where the hull bound is the one taken). The basis values at the
//     nodes err by at most 21u relatively (at most n roundings); the node
//     sums f(v_k) by (42 Phi u + 1.01 delta) W(v_k) and W(v_k) by 42u
//     W(v_k) (at most 20 products and sums); so the sampled ratios by 86
//     Phi u + 1.02 delta, the hull ratios by Phi u + delta. F / (8K**2)
//     errs by at most (8.02 Phi u + 2.68 delta) max w_i and G / (8K**2) by
//     8.1u max w_i (two roundings of a second difference of at most 4 max
//     of its terms, one of the product by n (n - 1) <= 342, over 512); the
//     denominator, at least m / 2, by 102u rho relatively; so sigma, which
//     is taken only where it is below the hull bound and hence below 1.01
//     Phi + delta, by at most rho (390 Phi u + 8 delta). Either bound is
//     therefore an upper bound of sup f* / W once rho (390 Phi u + 8 delta)
//     is added.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "prepared_curves.h"

namespace arcwright {

// K, the sampling nodes of item 3 of the argument above.
constexpr int node_count = 8;
// 1 / (8 K**2), exact.
constexpr double node_slack = 1.0 / (8.0 * node_count * node_count);
// A sampled bound above this share of the hull ties with it (item 3).
constexpr double sample_tie = 1.0 - 0x1p-48;
// The most pieces any work on a curve's pieces goes to.
constexpr std::size_t max_pieces = std::size_t(1) << 20;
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

// The homogeneous control points of the setup above, weights scaled by one
// power of two so that the largest lies in [1, 2): into `controls`, and the
// scaled weights into `scaled` (all 1 for the polynomial curve, whose
// `weights` may be null).
void homogeneous_controls(const float *x, const float *y, const double *weights,
                          Py_ssize_t count, bool rational, Controls &controls,
                          double *scaled);

// The largest magnitude of a coordinate, M of the argument above.
double coordinate_magnitude(const float *x, const float *y, Py_ssize_t count);

// The binomial row of a degree, as the evaluators form it.
void binomials_of(int degree, double *binomial);

// B_i(k / K) for every index i and inner node k = 1 .. K - 1 of one
// degree, in double (at the end nodes B_i is 0 or 1).
struct NodeBasis {
  double value[max_control_points][node_count - 1];
};

void fill_node_basis(int degree, const double *binomial, NodeBasis &basis);

// The node basis of a degree as fill_node_basis forms it from binomials_of,
// formed once.
const NodeBasis &node_basis(int degree);

// The first degree + 1 control points of `from` into `to`.
template <bool rational>
void copy_controls(const Controls &from, int degree, Controls &to) {
  std::copy(from.x, from.x + degree + 1, to.x);
  std::copy(from.y, from.y + degree + 1, to.y);
  if (rational)
    std::copy(from.w, from.w + degree + 1, to.w);
}

// A point of a de Casteljau level, as an (x, y) pair.
struct alignas(16) Pair {
  double x;
  double y;
};

// alpha p + beta q, for each coordinate.
inline Pair combine(double alpha, const Pair &p, double beta, const Pair &q) {
  return {alpha * p.x + beta * q.x, alpha * p.y + beta * q.y};
}

// One de Casteljau pass over `from` with the weights alpha and beta: `left`
// receives the left part and `right` the right part (`right` may be `from`).
// Every point of a level is alpha p + beta q of two points of the level
// before, coordinate by coordinate; the pass is unrolled for each degree
// (pieces.cpp), which changes the order in which the points are formed and
// none of their arithmetic.
void split_polynomial(const Controls &from, int degree, double alpha,
                      double beta, Controls &left, Controls &right);
void split_rational(const Controls &from, int degree, double alpha, double beta,
                    Controls &left, Controls &right);

template <bool rational>
void split(const Controls &from, int degree, double alpha, double beta,
           Controls &left, Controls &right) {
  if (rational)
    split_rational(from, degree, alpha, beta, left, right);
  else
    split_polynomial(from, degree, alpha, beta, left, right);
}

// The length of (x, y), rounded as written: the tests' model of the estimate
// forms it in the same operations.
inline double norm(double x, double y) { return std::sqrt(x * x + y * y); }

// The largest |second difference| of f, times degree (degree - 1).
inline double second_difference_bound(const double *f, int degree) {
  double largest = 0.0;
  for (int i = 0; i + 2 <= degree; ++i)
    largest = std::max(largest, std::fabs(f[i] - 2.0 * f[i + 1] + f[i + 2]));
  return static_cast<double>(degree * (degree - 1)) * largest;
}

// Upper bounds of sup f / W and of sup -f / W (item 3), and the rho that
// their rounding is measured by (item 4).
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
  // The sample costs the rational curve the factor rho in the margins that
  // item 4 sets, so it is taken only where it is below the hull by more than
  // its own rounding (a few units in the last place): where the two tie in
  // real arithmetic, as on every piece whose largest ratio lies at an end
  // (each piece of a straight line of two points), a sample that merely
  // rounds lower would pay rho for nothing, and extreme weights make that
  // more than a tolerance. Either choice is a bound with its own rho.
  const bool sampled =
      up < sample_tie * hull_up || down < sample_tie * hull_down;
  if (rational && !sampled)
    return {hull_up, hull_down, 1.0};
  return {std::min(hull_up, up), std::min(hull_down, down),
          sampled ? largest_weight / least_weight : 1.0};
}

// Wang's count for the homogeneous numerator of a curve of `degree` with
// the given (scaled) weights: the estimate of how many pieces a tolerance
// needs that the polyline and the measures refuse by.
double segment_estimate(const float *x, const float *y, const double *weights,
                        int degree, double tolerance);

} // namespace arcwright
