// The box of a curve: [x_min, y_min, x_max, y_max], single-precision values.
//
// What is guaranteed. (a) Every point of the exact curve (pieces.h: real
// arithmetic on the converted control points and the weights as read, t in
// [0, 1]) lies in the box. (b) So does every point that bezier_curve(t,
// control_points) gives for a single-precision t in [0, 1], and every point
// of rational_bezier_curve where each weight lies in [2**-60, 2**60]
// (outside it the call's single-precision sums can leave their normal range,
// and only (a) is promised). (c) Each side is within 2**-15 M of the exact
// curve's extreme on that side: for the polynomial curve always, for the
// rational curve wherever the search of B2 ends within its caps. One control
// point gives the box of that point and of the call's own point; a
// coordinate equal at every control point gives that value widened by the
// bound of the call's rounding alone.
//
// Why, on top of the argument of a curve's pieces (pieces.h), whose notation
// it takes: u = 2**-53, n <= 19 the degree, M the largest magnitude of a
// converted coordinate; here also v = 2**-24, the unit of single precision.
// One coordinate x is treated at a time; x_min is minus the x_max of -x.
//
// Part A: the call's rounding as a function of t. For every single-precision
// t in [0, 1] (and -0, which every call treats as 0), |call_x(t) - x(t)| <=
// R(t), with R(t) = sum_k R_k B_k(t) for bezier_curve and sum_k R_k w_k
// B_k(t) / W(t) for rational_bezier_curve (W = sum w_k B_k), R_k >= 0 formed
// here from the |x_j|. Every single-precision operation rounds once:
// |fl(p op q) - p op q| <= v |p op q| + 2**-150 (the last for a result below
// the normal range); products by 2 and 4 are exact.
//  A1. Two to five control points (closed_form_weights, closed_form_sum).
//      Each intermediate of the expanded weights, in exact arithmetic, is a
//      polynomial in t of one sign on [0, 1] (((3t**2 - t**3) - 3t) is
//      -(1 - (1 - t)**3), (12t**3 - 4t**4) - 12t**2 is -4t**2 (t**2 - 3t +
//      3), ...), so its magnitude is that polynomial, and the running bound
//      e(result) = e(operands) + v (|exact result| + e(operands)), carried
//      operation by operation in the grouping the code uses (the error of a
//      product a b being |a| e(b) + |b| e(a) + e(a) e(b)), is a polynomial
//      e_j(t) for each weight j. The sums then add, for term j, v |x_j|
//      (B_j + e_j)(1 + c_j (1 + v)**(n + 1)), c_j the number of sums that
//      hold it (n for j <= 1, n - j + 1 after). So R(t) <= sum_j |x_j|
//      rho_j(t), rho_j = e_j + v (B_j + e_j)(1 + c_j (1 + v)**(n + 1)), whose
//      Bernstein coefficients, worked out in exact rational arithmetic with
//      every power of v kept and rounded up to sixteenths of v, are the table
//      closed_form_rounding: R_k = v sum_j table[j][k] |x_j|. The bound is
//      local in t: for five control points sum_j rho_j is 6 v at t = 0 and
//      217 v at t = 1, where the cancelling terms are largest.
//  A2. One and six to twenty control points (the Bernstein sum). s = fl(1 -
//      t) = (1 - t)(1 + d), |d| <= v. Each basis value is the single
//      rounding of a double within 8003u of C t**i s**(n-i) (basis.h: the
//      multiplied route within 22u, the pow route within 2E + 3u for a pow
//      within E <= 4000u), hence within ((n - i + 1) v + 2**-38) B_i(t) +
//      2**-150 of B_i(t); term i adds its product's rounding and at most n -
//      i + 1 sums'. So R_k = (2 (n - k) + 3 + 1/16) v |x_k|, the sixteenth
//      covering every second-order term (one control point gives the point
//      itself: its basis value is 1 and its product exact).
//  A3. The rational call. With b_i as in A2, wb_i = fl(b_i w_i) (a double
//      product rounded to single) is w_i B_i (1 + theta_i) + zeta_i with
//      |theta_i| <= (n - i + 2) v + 2**-37 and |zeta_i| <= 2**-150 (1.01 w_i +
//      1); the call forms X = sum fl(x_i wb_i) and S = sum wb_i in order, from
//      0, and fl(X / S). Writing X = sum x_i wb_i (1 + phi_i), S = sum wb_i (1
//      + psi_i) (|phi_i| <= (n - i + 2) v, |psi_i| <= (n - i + 1) v, term 0
//      as term 1) and using sum (x_i - x) w_i B_i = 0, X / S - x = [sum (x_i
//      - x)(w_i B_i theta_i + zeta_i) + sum x_i wb_i phi_i - x sum wb_i psi_i]
//      / S; with |x| <= sum |x_j| w_j B_j / W, every term is a multiple of
//      that weighted mean, and with the division's rounding R_k = (4n - 2k
//      + 7 + 1/4) v |x_k| + Z, where Z = 2**-146 (n + 1)(rho + 1 / w_min +
//      1) max_j |x_j| (rho the largest weight over the least, w_min the
//      least as read) bounds the zeta terms over S >= w_min (1 - 2**-18).
//      That needs weights in [2**-60, 2**60]: then the products and sums
//      stay below 2**124 and S above 2**-61. Outside it R = 0.
//  A4. The computed R_k also add 2**-50 M, which covers their own rounding
//      (sums of at most five nonnegative terms, then one product) and that
//      of g_k = fl(x_k + R_k), at most u (|x_k| + R_k) (2**-130 M, the
//      subnormal terms of A1 and A2, is far inside it).
//  So the function g(t) = sum g_k B_k(t) (rational: sum g_k w_k B_k / W) is
//  at least x(t) + R(t) >= max(x(t), call_x(t)) at every such t, and at most
//  x(t) + R(t) + 2**-49 M everywhere.
//
// Part B: an upper bound U of max g over [0, 1], U <= max g + 2**-24 M_g +
// 2**-34 M_g, M_g = max |g_k| <= M (1 + 2**-15).
//  B1. The closed route, for the polynomial curve of degree 1 to 3. The
//      computed d_i = fl(g_{i+1} - g_i) have the signs of the exact
//      differences D_i and lie within u of them relatively; g' = n sum D_i
//      B_i. Degree 1: U = max(g_0, g_1). All d_i >= 0 (<= 0): g is monotone,
//      U = g_n (g_0). d_0 < 0 < d_{n-1}: the derivative has one root in (0,
//      1), where it turns from negative to positive, and for degree 3 its
//      other root lies outside; the largest value is at an end. Degree 2,
//      d_0 > 0 > d_1: max g = g_0 + D_0**2 / (D_0 - D_1), a quotient of
//      positive terms formed within 6.1u relatively, so 10u (|g_0| + that)
//      covers it and the last roundings. Degree 3, where q = sum D_i B_i
//      turns from positive to negative at most once on the real line (a
//      quadratic): d_0 > 0 > d_2 puts exactly one root in (0, 1), and it is
//      that turn; d_0, d_2 > 0 (both < 0) give two roots in (0, 1) if
//      D_1**2 - D_0 D_2 > 0, none if < 0 (g monotone), the computed
//      discriminant within 4.1u (d_1**2 + |d_0 d_2|) deciding. The turn r is
//      computed by the stable root formula; where q(r - 2**-26) > 0 > q(r +
//      2**-26) (ends clipped to [0, 1], where the signs are d_0's and d_2's;
//      q evaluated within 7.2u max |d_i|), the turn lies in that bracket of
//      width h <= 2**-25, so max g <= max(g_0, g_3, sup over the bracket), and
//      there g <= g(r) + h * 3 sup |q| <= g(r) + 12.1 h**2 max |d_i| (q
//      vanishes in the bracket and |q'| <= 4 max |D_i|), g(r) by de Casteljau
//      within 3.02 * 3u max |g_i| (each level's error grows by at most 3.01u
//      of the largest coefficient), 11.2u max |g_i| covering that and the
//      last additions. Anything else (a
//      derivative coefficient 0 at an end, an undecided discriminant, a
//      bracket not verified) goes to B2.
//  B2. The search, for any degree and the rational curve. Pieces are halves
//      of halves (alpha = beta = 1/2, exact), at most 60 halvings deep for
//      the polynomial curve and 320 for the rational one: a chain of at most
//      1140 (6080) levels, so by item 2 of the pieces' argument (eps_0 = u
//      for the rational curve, whose homogeneous coefficients fl(g_k w_k)
//      round once) eps <= 30583u < 2**-38.09, and the computed piece (X_i,
//      w_i) lies within eps M_g w*_i and eps w*_i of the exact one. For a
//      candidate c, K_i = fl(fl(X_i - fl(c w_i)) + fl(mu w_i)) with mu =
//      2**-37 (M_g + |c|) is at least X*_i - c w*_i (the differences total
//      below (eps + 4.1u)(M_g + |c|) w_i), so K(v) = sum K_i B_i(v) <= 0 on
//      [0, 1] proves K* = (g - c) W* <= 0, that is g <= c on the piece. It
//      is proven where (T1) every K_i <= 0, or (T2) K is concave: every
//      computed second difference, within 8.01u max |K_i|, is below -8.1u
//      max |K_i|, so K'' <= -k with k formed below n (n - 1) times the
//      least margin; then if K_1 <= K_0 (K_{n-1} <= K_n) K falls (rises) on
//      the piece and its largest value is K_0 (K_n); otherwise, at v from
//      the secant of K' and one Newton step, K(v) + K'(v)**2 / (2k) < 0
//      bounds K everywhere (K(s) <= K(v) + K'(v)(s - v) - k (s - v)**2 / 2).
//      K(v), K'(v) come from a pass at v over the pairs (K_i, w_i): by item 2
//      (|K_i| <= 2.01 M_g w_i + mu w_i, eps_0 = 0, n levels) K(v) within (5.03n
//      + 4)u (2.01 M_g + mu) W(v), K'(v) = n (q_1 - q_0) within n times that
//      for both points of the level before, plus 2u for its own roundings.
//  B3. The search's course. L starts at max(g_0, g_n) and takes every value
//      the search computes of g: the middle of every halved piece (X_n / w_n
//      of its left half, within 2 eps M_g + u M_g of g there) and c - mu +
//      K(v) / W(v) at the points of T2 (within 2**-35 M_g of g there). The
//      candidate is c = L + 2**-24 M_g; pieces are taken depth first, the
//      half with the larger hull first; a piece not proven is tried again
//      with a larger L when it gave one, then halved. One at the depth cap,
//      or any once 2**20 pieces were halved, is bounded by its hull, max
//      fl(X_i / w_i) + 2**-36 M_g (pieces.h, item 1: within 2 eps / (1 - eps)
//      M_g + u M_g of the exact control points, convex combinations of which
//      its values are). A piece proven for some c is proven for every later,
//      larger one, so U = max(final c, the hull bounds) bounds g on [0, 1];
//      and as every value L takes is within 2**-35 M_g of a value of g, U <=
//      max g + 2**-24 M_g + 2**-35 M_g unless a hull bound is taken.
//      For the polynomial curve no hull bound is taken: a piece at depth d
//      is halved only if T1 fails, so its exact hull exceeds c - 2**-35 M_g,
//      while the hull exceeds the largest value on the piece by at most
//      (n / 8) max |second difference of the piece| <= (n / 2) M_g 4**-d (the
//      control polygon's distance, Nairn, Peters and Lutterkamp, and the
//      piece's second differences are 4**-d times blossoms of the curve's).
//      Where that largest value is at an end of the piece, L already holds
//      it (within 2**-35 M_g), so (n / 2) 4**-d > 2**-24 - 2**-34 and d <= 13;
//      otherwise the piece holds a local maximum t_j of g (at most 10, one
//      piece per depth each), and halving its parent set L within 684 M_g
//      4**-d of g(t_j) (|g''| <= n (n - 1) 4 M_g), so (684 + n / 2) 4**-d >
//      2**-24 - 2**-34 and d <= 16. So at most 2**17 pieces are halved, and
//      neither cap is reached. For the rational curve the hull's excess is
//      not bounded by a fixed power of the piece's length, and (c) is
//      promised where the caps are not reached.
//
// Part C: the sides. x_max = the least single-precision value >= U (of g_k =
// x_k + R_k), x_min = minus that for g_k = -x_k + R_k: (a) and (b) by A and
// B, and (c): x_max - X_max <= (max g - X_max) + 2**-24 M_g + 2**-34 M_g + v
// |x_max|, with max g - X_max <= max_t (g - x) <= max_t R(t) + 2**-49 M, at
// most 217.4 v M (A1: the table's largest column, five points; A2 gives 41.1
// v M, A3 83.3 v M + Z with Z <= 5 v M), so the side is within 220 v M <
// 2**-15 M. A coordinate equal at
// every control point, x_j = x_0: the exact curve's is x_0 throughout, and
// x_0 +- max_k R_k bounds the call (sum R_k B_k, and the rational mean, stay
// below max R_k). One control point: the call's point, which t plays no part
// in (its basis value is 1 at every t), and the point itself; for weights
// outside [2**-60, 2**60] the point alone.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "arguments.h"
#include "curves.h"
#include "piece_stack.h"
#include "pieces.h"
#include "prepared_curves.h"
#include "tolerance_arguments.h"

namespace arcwright {

namespace {

constexpr double unit = 0x1p-53;
constexpr double single_unit = 0x1p-24;
// B2: mu over M_g + |c|, the allowance for the computed pieces' rounding.
constexpr double piece_allowance = 0x1p-37;
// B3: the candidate's margin over the best value found, over M_g.
constexpr double search_target = 0x1p-24;
// B2, B3: the deepest pieces, whose hulls bound them.
constexpr int polynomial_depth_cap = 60;
constexpr int rational_depth_cap = 320;
// B1: the half-width of the bracket around the derivative's turn.
constexpr double bracket_half_width = 0x1p-26;
// The weights within which the rational call's sums stay normal.
constexpr double least_drawn_weight = 0x1p-60;
constexpr double largest_drawn_weight = 0x1p60;

// Part A, closed forms: Bernstein coefficients, in units of 2**-24, of the
// bound rho_j(t) of the call's rounding per |coordinate j|, for 2 to 5
// control points: [count - 2][j][k].
const double closed_form_rounding[4][5][5] = {
    {{3.0625, 0}, {0, 2.0625}},
    {{4.0625, 1.0625, 2.0625}, {0, 4.0625, 2.0625}, {0, 0, 3.0625}},
    {{5.0625, 2.0625, 6.0625, 14.0625},
     {0, 6.0625, 8.0625, 27.0625},
     {0, 0, 6.0625, 15.0625},
     {0, 0, 0, 4.0625}},
    {{6.0625, 1.0625, 4.0625, 12.0625, 30.0625},
     {0, 6.0625, 6.0625, 27.0625, 84.0625},
     {0, 0, 7.0625, 18.0625, 78.0625},
     {0, 0, 0, 6.0625, 20.0625},
     {0, 0, 0, 0, 5.0625}},
};

double magnitude_of(const float *value, Py_ssize_t count) {
  double largest = 0.0;
  for (Py_ssize_t i = 0; i < count; ++i)
    largest = std::max(largest, std::fabs(static_cast<double>(value[i])));
  return largest;
}

// Part A: the bound of bezier_curve's rounding of one coordinate, as
// Bernstein coefficients R_k.
void polynomial_call_rounding(const float *value, Py_ssize_t count,
                              double magnitude, double *rounding) {
  const int n = static_cast<int>(count - 1);
  for (int k = 0; k <= n; ++k) {
    double units = 0.0;
    if (is_closed_form(count)) {
      for (int j = 0; j <= n; ++j)
        units += closed_form_rounding[count - 2][j][k] *
                 std::fabs(static_cast<double>(value[j]));
    } else {
      units =
          (2.0 * (n - k) + 3.0625) * std::fabs(static_cast<double>(value[k]));
    }
    rounding[k] = units * single_unit + 0x1p-50 * magnitude;
  }
}

bool weights_drawn(const RationalCurve &curve) {
  for (Py_ssize_t i = 0; i < curve.count; ++i)
    if (!(curve.weight[i] >= least_drawn_weight &&
          curve.weight[i] <= largest_drawn_weight))
      return false;
  return true;
}

// Part A: the bound of rational_bezier_curve's rounding of one coordinate,
// as the coefficients R_k of a rational function with the curve's weights;
// zero where the weights leave the range within which the call is promised.
void rational_call_rounding(const RationalCurve &curve, const float *value,
                            double magnitude, double *rounding) {
  const int n = static_cast<int>(curve.count - 1);
  if (!weights_drawn(curve)) {
    std::fill(rounding, rounding + n + 1, 0.0);
    return;
  }
  double least = infinity;
  double largest = 0.0;
  for (int i = 0; i <= n; ++i) {
    least = std::min(least, curve.weight[i]);
    largest = std::max(largest, curve.weight[i]);
  }
  const double underflow = 0x1p-146 * (n + 1) *
                               (largest / least + 1.0 / least + 1.0) *
                               magnitude_of(value, curve.count) +
                           0x1p-50 * magnitude;
  for (int i = 0; i <= n; ++i)
    rounding[i] = (4.0 * n - 2.0 * i + 7.25) *
                      std::fabs(static_cast<double>(value[i])) * single_unit +
                  underflow;
}

// ---------------------------------------------------------------------------
// B1: the closed route for the polynomial curve of degree 1 to 3.

// q(x) = sum d_i B_i(x) for two or three coefficients, x in [0, 1].
double derivative_at(const double *d, int terms, double x) {
  const double y = 1.0 - x;
  if (terms == 2)
    return d[0] * y + d[1] * x;
  return (d[0] * y) * y + ((2.0 * d[1]) * x) * y + (d[2] * x) * x;
}

// sum g_i B_i(v), de Casteljau in double.
double value_at(const double *g, int n, double v) {
  double level[4];
  std::copy(g, g + n + 1, level);
  const double a = 1.0 - v;
  for (int r = 1; r <= n; ++r)
    for (int j = 0; j + r <= n; ++j)
      level[j] = a * level[j] + v * level[j + 1];
  return level[0];
}

// An upper bound of sum g_i B_i over [0, 1] for degree 1 to 3, or false
// where the route proves none.
bool closed_upper_bound(const double *g, int n, double &upper) {
  const double ends = std::max(g[0], g[n]);
  if (n == 1) {
    upper = ends;
    return true;
  }
  double d[3];
  bool rising = true;
  bool falling = true;
  double largest = 0.0;
  for (int i = 0; i < n; ++i) {
    d[i] = g[i + 1] - g[i];
    rising = rising && d[i] >= 0.0;
    falling = falling && d[i] <= 0.0;
    largest = std::max(largest, std::fabs(d[i]));
  }
  if (rising || falling) {
    upper = rising ? g[n] : g[0];
    return true;
  }
  // The derivative's coefficients change sign.
  const double first = d[0];
  const double last = d[n - 1];
  if (first < 0.0 && last > 0.0) {
    upper = ends;
    return true;
  }
  if (n == 2) {
    // first > 0 > last: the largest value g0 + d0**2 / (d0 - d1).
    const double rise = first * first / (first - last);
    upper =
        std::max(ends, (g[0] + rise) + 10.0 * unit * (std::fabs(g[0]) + rise));
    return true;
  }
  if (first == 0.0 || last == 0.0)
    return false;
  const double kappa =
      std::max(std::fabs(g[0]),
               std::max({std::fabs(g[1]), std::fabs(g[2]), std::fabs(g[3])}));
  const double discriminant = d[1] * d[1] - first * last;
  const double discriminant_error =
      4.1 * unit * (d[1] * d[1] + std::fabs(first * last));
  if (first * last > 0.0) {
    if (discriminant < -discriminant_error) {
      upper = first > 0.0 ? g[n] : g[0];
      return true;
    }
    if (!(discriminant > discriminant_error))
      return false;
  }
  // The one root where the derivative turns from positive to negative.
  const double h = first - d[1];
  const double s = std::sqrt(std::max(discriminant, 0.0));
  const double a = (first - 2.0 * d[1]) + last;
  double root;
  if (h >= 0.0)
    root = h + s > 0.0 ? first / (h + s) : -1.0;
  else
    root = a != 0.0 ? (h - s) / a : -1.0;
  if (!(root >= 0.0 && root <= 1.0))
    return false;
  const double low = std::max(0.0, root - bracket_half_width);
  const double high = std::min(1.0, root + bracket_half_width);
  const double error = 7.2 * unit * largest;
  const bool positive_before =
      low == 0.0 ? first > 0.0 : derivative_at(d, 3, low) > error;
  const bool negative_after =
      high == 1.0 ? last < 0.0 : derivative_at(d, 3, high) < -error;
  if (!positive_before || !negative_after)
    return false;
  const double width = high - low;
  const double inside = value_at(g, 3, root) +
                        (11.2 * unit * kappa + 12.1 * width * width * largest);
  upper = std::max(ends, inside);
  return true;
}

// ---------------------------------------------------------------------------
// B2, B3: the search over pieces, for any degree and the rational curve.

// The homogeneous coefficients (X_i, w_i) of a piece, w_i = 1 for the
// polynomial curve.
struct Function {
  Pair term[max_control_points];
};

void halve(const Function &from, int n, Function &left, Function &right) {
  Pair level[max_control_points];
  std::copy(from.term, from.term + n + 1, level);
  left.term[0] = level[0];
  right.term[n] = level[n];
  for (int r = 1; r <= n; ++r) {
    for (int j = 0; j + r <= n; ++j)
      level[j] = combine(0.5, level[j], 0.5, level[j + 1]);
    left.term[r] = level[0];
    right.term[n - r] = level[n - r];
  }
}

// K(v), K'(v) and K''(v) of a function and its weight W(v), at v, de
// Casteljau on the pairs (K_i, w_i).
struct Evaluation {
  double value;
  double weight;
  double slope;
  double slope_weight;
  double bend;
};

Evaluation evaluate(const Pair *k, int n, double v) {
  Pair level[max_control_points];
  std::copy(k, k + n + 1, level);
  const double a = 1.0 - v;
  Evaluation e{0.0, 0.0, 0.0, 0.0, 0.0};
  for (int r = 0;; ++r) {
    const int last = n - r;
    if (last == 2)
      e.bend = static_cast<double>(n * (n - 1)) *
               ((level[0].x - 2.0 * level[1].x) + level[2].x);
    if (last == 1) {
      e.slope = static_cast<double>(n) * (level[1].x - level[0].x);
      e.slope_weight = level[0].y + level[1].y;
    }
    if (last == 0)
      break;
    for (int j = 0; j < last; ++j)
      level[j] = combine(a, level[j], v, level[j + 1]);
  }
  e.value = level[0].x;
  e.weight = level[0].y;
  return e;
}

// What a search keeps while it runs.
struct Search {
  int degree;
  double magnitude; // M_g
  double best;      // L
  double target;
  double capped = -infinity; // hull bounds of the pieces not searched
};

// Whether K = sum (X_i - c w_i + mu w_i) B_i is proven to be at most 0 on
// the piece (B2: T1, then T2), so that the function is at most c there;
// `sample`
// receives a value the function nearly takes in the piece, where the test
// evaluates it.
bool below(const Function &piece, int n, double c, double magnitude,
           double &sample) {
  const double mu = piece_allowance * (magnitude + std::fabs(c));
  Pair k[max_control_points];
  double top = -infinity;
  for (int i = 0; i <= n; ++i) {
    const double w = piece.term[i].y;
    k[i] = {(piece.term[i].x - c * w) + mu * w, w};
    top = std::max(top, k[i].x);
  }
  if (top <= 0.0)
    return true;
  if (n < 2)
    return false;
  double kappa = 0.0;
  for (int i = 0; i <= n; ++i)
    kappa = std::max(kappa, std::fabs(k[i].x));
  double worst = -infinity;
  for (int i = 0; i + 2 <= n; ++i)
    worst = std::max(worst, (k[i].x - 2.0 * k[i + 1].x) + k[i + 2].x);
  const double margin = -worst - 8.1 * unit * kappa;
  if (!(margin > 0.0))
    return false;
  // A lower bound of -K'' on [0, 1].
  const double bend =
      static_cast<double>(n * (n - 1)) * margin * (1.0 - 4.0 * unit);
  if (k[1].x <= k[0].x)
    return k[0].x <= 0.0;
  if (k[n - 1].x <= k[n].x)
    return k[n].x <= 0.0;
  const double rise = k[1].x - k[0].x;
  double v = rise / (rise + (k[n - 1].x - k[n].x));
  const double scale = 2.01 * magnitude + mu;
  const double eps = (5.03 * n + 4.0) * unit;
  for (int step = 0; step < 2; ++step) {
    const Evaluation e = evaluate(k, n, v);
    sample = c - mu + e.value / e.weight;
    const double value = e.value + eps * scale * e.weight * (1.0 + 4.0 * eps);
    const double slope = std::fabs(e.slope) +
                         n * (eps * scale * e.slope_weight * (1.0 + 4.0 * eps) +
                              2.0 * unit * std::fabs(e.slope / n));
    if (value + (slope * slope / (2.0 * bend)) * (1.0 + 8.0 * unit) < 0.0)
      return true;
    if (!(e.bend < 0.0))
      return false;
    v = std::min(1.0, std::max(0.0, v - e.slope / e.bend));
  }
  return false;
}

// The hull bound of a piece (B3).
double hull_bound(const Function &piece, int n, double magnitude) {
  double largest = -infinity;
  for (int i = 0; i <= n; ++i)
    largest = std::max(largest, piece.term[i].x / piece.term[i].y);
  return largest + 0x1p-36 * magnitude;
}

void store(const Function &piece, int n, int depth, double *record) {
  const auto terms = static_cast<std::size_t>(n) + 1;
  for (std::size_t i = 0; i < terms; ++i) {
    record[2 * i] = piece.term[i].x;
    record[2 * i + 1] = piece.term[i].y;
  }
  record[2 * terms] = depth;
}

int load(const double *record, int n, Function &piece) {
  const auto terms = static_cast<std::size_t>(n) + 1;
  for (std::size_t i = 0; i < terms; ++i)
    piece.term[i] = {record[2 * i], record[2 * i + 1]};
  return static_cast<int>(record[2 * terms]);
}

// An upper bound of the function (B3); false with MemoryError pending.
bool searched_upper_bound(const Function &whole, int n, bool rational,
                          double magnitude, double &upper) {
  Search search{n, magnitude,
                std::max(whole.term[0].x / whole.term[0].y,
                         whole.term[n].x / whole.term[n].y),
                search_target * magnitude};
  const int depth_cap = rational ? rational_depth_cap : polynomial_depth_cap;
  const std::size_t record = 2 * static_cast<std::size_t>(n) + 3;
  PieceStack stack(record);
  double *top = stack.push();
  if (!top)
    return false;
  store(whole, n, 0, top);
  std::size_t looked_at = 0;
  double scratch[2 * max_control_points + 1];
  Function piece;
  Function left;
  Function right;
  while (!stack.empty()) {
    stack.pop(scratch);
    const int depth = load(scratch, n, piece);
    double sample = -infinity;
    if (below(piece, n, search.best + search.target, magnitude, sample))
      continue;
    if (sample > search.best) {
      search.best = sample;
      if (below(piece, n, search.best + search.target, magnitude, sample))
        continue;
    }
    if (depth == depth_cap || ++looked_at >= max_pieces) {
      search.capped = std::max(search.capped, hull_bound(piece, n, magnitude));
      continue;
    }
    halve(piece, n, left, right);
    search.best = std::max(search.best, left.term[n].x / left.term[n].y);
    // The piece with the larger hull is searched first.
    const bool left_first =
        hull_bound(left, n, 0.0) >= hull_bound(right, n, 0.0);
    double *later = stack.push();
    if (!later)
      return false;
    store(left_first ? right : left, n, depth + 1, later);
    double *sooner = stack.push();
    if (!sooner)
      return false;
    store(left_first ? left : right, n, depth + 1, sooner);
  }
  upper = std::max(search.best + search.target, search.capped);
  return true;
}

// ---------------------------------------------------------------------------
// Part C: the sides of the box.

// The smallest single-precision value at least `value`, and the largest at
// most it.
float single_above(double value) {
  auto f = static_cast<float>(value);
  if (static_cast<double>(f) < value)
    f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

float single_below(double value) {
  auto f = static_cast<float>(value);
  if (static_cast<double>(f) > value)
    f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}

// An upper bound of sum g_i w_i B_i / sum w_i B_i over [0, 1].
bool side_upper_bound(const double *g, const double *w, int n, bool rational,
                      double &upper) {
  if (!rational && n <= 3 && closed_upper_bound(g, n, upper))
    return true;
  Function whole;
  double magnitude = 0.0;
  for (int i = 0; i <= n; ++i) {
    const double weight = rational ? w[i] : 1.0;
    whole.term[i] = {rational ? g[i] * weight : g[i], weight};
    magnitude = std::max(magnitude, std::fabs(g[i]));
  }
  return searched_upper_bound(whole, n, rational, magnitude, upper);
}

struct Interval {
  float low;
  float high;
};

// One coordinate's sides: value[i] the coordinate of control point i,
// rounding[i] the call's rounding bound R_i.
bool coordinate_sides(const float *value, const double *rounding,
                      const double *w, int n, bool rational, Interval &sides) {
  bool equal = true;
  double widest = 0.0;
  for (int i = 0; i <= n; ++i) {
    equal = equal && value[i] == value[0];
    widest = std::max(widest, rounding[i]);
  }
  const auto first = static_cast<double>(value[0]);
  if (equal) {
    sides = {single_below(first - widest), single_above(first + widest)};
    return true;
  }
  double above[max_control_points];
  double beneath[max_control_points];
  for (int i = 0; i <= n; ++i) {
    above[i] = static_cast<double>(value[i]) + rounding[i];
    beneath[i] = -static_cast<double>(value[i]) + rounding[i];
  }
  double high;
  double low;
  if (!side_upper_bound(above, w, n, rational, high) ||
      !side_upper_bound(beneath, w, n, rational, low))
    return false;
  sides = {single_below(-low), single_above(high)};
  return true;
}

PyObject *box_list(const Interval &x, const Interval &y) {
  const double sides[4] = {x.low, y.low, x.high, y.high};
  quorvane::OwnedRef list(PyList_New(4));
  if (!list)
    return nullptr;
  for (Py_ssize_t k = 0; k < 4; ++k) {
    PyObject *value = PyFloat_FromDouble(sides[k]);
    if (!value)
      return nullptr;
    PyList_SET_ITEM(list.get(), k, value);
  }
  return list.release();
}

// One control point: its box and the call's point, which for the rational
// call can differ from it in the last place.
PyObject *point_box(float x, float y, const Point &called) {
  return box_list({std::min(x, called.x), std::max(x, called.x)},
                  {std::min(y, called.y), std::max(y, called.y)});
}

PyObject *polynomial_box(const BezierCurve &curve) {
  if (curve.count == 1)
    return point_box(curve.x[0], curve.y[0], curve_point(curve, 0.0f));
  const int n = static_cast<int>(curve.count - 1);
  const double magnitude = coordinate_magnitude(curve.x, curve.y, curve.count);
  double rounding[max_control_points];
  Interval x;
  Interval y;
  polynomial_call_rounding(curve.x, curve.count, magnitude, rounding);
  if (!coordinate_sides(curve.x, rounding, nullptr, n, false, x))
    return nullptr;
  polynomial_call_rounding(curve.y, curve.count, magnitude, rounding);
  if (!coordinate_sides(curve.y, rounding, nullptr, n, false, y))
    return nullptr;
  return box_list(x, y);
}

PyObject *rational_box(const RationalCurve &curve) {
  if (curve.count == 1) {
    const Point called = weights_drawn(curve) ? curve_point(curve, 0.0f)
                                              : Point{curve.x[0], curve.y[0]};
    return point_box(curve.x[0], curve.y[0], called);
  }
  const int n = static_cast<int>(curve.count - 1);
  const double magnitude = coordinate_magnitude(curve.x, curve.y, curve.count);
  Controls controls;
  double scaled[max_control_points];
  homogeneous_controls(curve.x, curve.y, curve.weight, curve.count, true,
                       controls, scaled);
  double rounding[max_control_points];
  Interval x;
  Interval y;
  rational_call_rounding(curve, curve.x, magnitude, rounding);
  if (!coordinate_sides(curve.x, rounding, scaled, n, true, x))
    return nullptr;
  rational_call_rounding(curve, curve.y, magnitude, rounding);
  if (!coordinate_sides(curve.y, rounding, scaled, n, true, y))
    return nullptr;
  return box_list(x, y);
}

} // namespace

PyObject *bezier_curve_bounds(PyObject *, PyObject *const *args,
                              Py_ssize_t nargs, PyObject *kwnames) {
  if (quorvane::refuse_keywords("bezier_curve_bounds", kwnames) ||
      !quorvane::object_count(args, nargs, 1, "O"))
    return nullptr;
  BezierCurve curve;
  if (!prepare_curve(args[0], curve))
    return nullptr;
  return polynomial_box(curve);
}

PyObject *rational_bezier_curve_bounds(PyObject *, PyObject *const *args,
                                       Py_ssize_t nargs, PyObject *kwnames) {
  if (quorvane::refuse_keywords("rational_bezier_curve_bounds", kwnames) ||
      !quorvane::object_count(args, nargs, 2, "OO"))
    return nullptr;
  RationalCurve curve;
  if (!prepare_curve(args[0], args[1], curve) || !check_weights(curve))
    return nullptr;
  return rational_box(curve);
}

} // namespace arcwright
