// Measuring a curve: its length within a tolerance.
//
// What is guaranteed. The value returned is within tol / 2 of the exact
// curve's length L = integral of |C'(t)| over [0, 1] (the exact curve as the
// polyline names it: real arithmetic on the converted control points and
// the weights as read); the other half of the tolerance is the length
// parameters' (length_parameters.cpp).
//
// Why it holds, on top of the argument of a curve's pieces (pieces.h), in
// its notation: u = 2**-53, n <= 19 the degree, M the largest magnitude of a
// converted coordinate, tol >= 2**-20 M (or the call is refused). The
// polynomial curve is measured through its hodograph C'(t) = sum H*_i
// B_i^m(t), m = n - 1, H*_i = n (P_{i+1} - P_i); the rational curve through
// its homogeneous control points.
//  1. The computed hodograph. H_i = fl(n fl(x_{i+1} - x_i)), and likewise
//     y: each coordinate within 2.01u relatively of H*_i's. V = (1 + 2**-48)
//     max_i |H_i| bounds every |H*_i|, so every exact piece's hodograph
//     coefficients (convex combinations of them), |C'| and L <= V <= 54 M.
//  2. Pieces. The piece of depth d is [a, a + h], h = 2**-d, d <= 64; it
//     comes from the curve by d de Casteljau passes at 1/2, where alpha =
//     beta = 1/2 are exact and each level rounds once, relatively by u. So
//     item 2 of the pieces' argument holds with u in place of 5.02u per
//     level and eps_0 = 2.01u (u for the rational start): after l levels eps
//     <= (2.02 + 1.01 l) u, with l <= 64 m: eps <= 1166u for the hodograph
//     (coordinates at most V), eps <= 1230u for the rational curve (l <= 64
//     n). The computed hodograph piece's G~(v) = sum H_i B_i^m(v), in real
//     arithmetic on the doubles, is within sqrt(2) eps V <= 1650uV of the
//     exact piece's G*(v) for every v, so the exact piece's length h
//     int_0^1 |G*| is within 1650uVh of h int_0^1 |G~|: an error that, like
//     every rounding of a polynomial piece, shrinks with the piece.
//  3. The bracket, which holds at cusps and turns alike. The polynomial
//     curve with hodograph h G~ has control points whose differences are
//     (h / n) H_i, so its length lies between its chord c = (h / n) |sum
//     H_i| and its control polygon p = (h / n) sum |H_i| (the triangle
//     inequality, as each B_i^m integrates to 1/n). The rational piece
//     (positive weights) meets a line no more often than its control polygon
//     does (the numerator's Bernstein coefficients change sign no more
//     often), so by the Cauchy-Crofton formula its length lies between its
//     chord and its polygon's; its exact projected control points X*_i /
//     w*_i are within E = 2.84 eps M of the computed piece's (item 2), so its
//     chord and polygon are within 2E and 2nE of theirs. The estimate is (p
//     + c) / 2, with error (p - c) / 2.
//  4. The quadrature, for the polynomial curve where the speed stays away
//     from zero, and the reason it closes as the seventh power of a piece's
//     length rather than the third. Let f(v) = |G~(v)|, e = sum H_i and s =
//     min_i H_i . e / |e| > 0, so f >= s on [0, 1]; r_k = C(m, k) max_i
//     |Delta**k H_i| >= sup |G~^(k)| / k!. At any v0, f(v0 + z) = sqrt(q)
//     sqrt(1 + X(z)) with q = |G~(v0)|**2 >= s**2, X = (2 G~(v0) . R + R .
//     R) / q and R(z) = G~(v0 + z) - G~(v0) = sum_k G~^(k)(v0) z**k / k!:
//     coefficientwise |X_k| <= [z**k] (2 rho + rho**2), rho = r(z) / sqrt(q).
//     The series of sqrt(1 + X) alternates from its second term on, so the
//     magnitudes of its coefficients are those of 2 - sqrt(1 - X), and |[z**k]
//     sqrt(1 + X(z))| <= [z**k] (2 - sqrt(1 - 2 rho - rho**2)). Times
//     sqrt(q), each term of that falls as q grows; so with s for sqrt(q),
//     sup |f^(k)| / k! <= c_k = [z**k] s (2 - sqrt(1 - 2 r / s - r**2 /
//     s**2)), formed by the recurrence of a square root's series. Boole's
//     rule B on the nodes 0, 1/4, ..., 1 errs by at most (8/945) 4**-7 6!
//     c_6 = c_6 / 2688: the estimate h B(f), with error h c_6 / 2688.
//  5. Rounding. For a polynomial piece: p within 22uVh and c within 29uVh
//     of their real values (at most 19 norms and sums, the product by
//     fl(h / n)), the estimate and error by 2uVh more; s is taken less
//     2**-48 max |H_i| (its products, sum and division err by less than
//     6u max |H_i|); the differences of order k <= 6 err by at most k 2**k
//     sqrt(2) u max |H_i| < 2**-44 max |H_i|, which r_k adds, with 2**-48
//     for its square root; c_5 and c_6 are sums of positive terms formed in
//     fewer than 60 operations, inflated by 2**-40 as is c_6 / 2688; the
//     speeds at the nodes err by at most 62uV (item 4 of the pieces'
//     argument, with w = 1 and delta = 0: 42uV per coordinate) and Boole's
//     positive sum, its division by 90 and its product by h by 70uVh. With
//     the chain's 1650uVh all stay within the slack 2**-40 Vh = 8192uVh that
//     each error bound adds. For a rational piece at depth d: the bracket of
//     the exact piece is [c (1 - 3u) - 2E', p (1 + (n + 4)u) + 2nE'] with E'
//     = E + 1.42uM (the projections' division), and the estimate rounds by
//     u p; its slack, (n + 1) (2.9 (1.01 + 1.01 d n) + 1.5) uM + (n + 6) u p,
//     covers them.
//  6. The walk. Depth first from [0, 1]: a piece whose error bound (slack
//     included) is at most theta_h h + theta_L estimate is accepted, else it
//     is split at its middle (where that is a single-precision value and d
//     < 64, else refused), the left half next. tau = 31 tol / 64; theta_h =
//     tau and theta_L = 0 for the polynomial curve; theta_h = tau / 2 and
//     theta_L = tau / (2 (Lambda + tau)) for the rational one, Lambda >= L
//     its whole control polygon's bound, so that weights that crowd the
//     curve into a corner of the parameter range get their share. The
//     accepted errors add up to S <= tau: directly (the h add up to 1), and
//     for the rational curve from S <= tau / 2 + tau (L + S) / (2 (Lambda +
//     tau)). The sum of at most 2**20 estimates, none negative, rounds by at
//     most 2**-32.9 of it, at most 2**-32.9 (L + tau) <= 2**-27.1 M <=
//     2**-7.1 tol (L <= V, or the polygon <= 2 sqrt(2) n M). So the length
//     returned is within tau (1 + u) + 2**-7.1 tol < tol / 2 of L.
//  7. Refusals. At once where the polyline's estimate passes 2**20 (never
//     for the polynomial curve: 22,521 at most, see polyline.cpp); in the
//     walk where the pieces pass 2**20 or a piece to split cannot be. For the
//     polynomial curve neither happens from tol = 2**-14.5 M on. The exact
//     hodograph piece's gap, its polygon less its chord, is what the
//     acceptance sees: the computed error is at most half of it plus
//     2**-39.6 Vh (items 2, 5), so a piece is accepted once that gap is at
//     most 0.968 tol h (V <= 54 M, tol >= 2**-20 M). Two bounds of it:
//     a. gap <= (h / n) sum_i |G*_i - mean| <= h**2 A (n**2 - 1) / (3n) =
//        h**2 G, A = max |H*_{i+1} - H*_i| <= 4 sqrt(2) n M (a piece's
//        differences are h times convex combinations of the curve's, and
//        sum_{i,j} |i - j| = (n - 1) n (n + 1) / 3): G <= 679 M;
//     b. if the directions of the nonzero G*_i turn by angles adding up to
//        Theta < pi, they lie in an arc of that width, and with e its
//        bisector |sum G*_i| >= cos(Theta / 2) sum |G*_i|: gap <= (Theta**2 /
//        8) h V.
//     Subdividing does not add sign changes to any (G*_i . nu), nu normal to
//     a line through 0 (the passes are corner cuts), and Theta integrates
//     those sign changes over the lines' directions; so the Theta of the
//     disjoint pieces of one depth add up to at most the curve's own, T <= (n
//     - 1) pi. A rejected piece of depth k thus has 2**-k > 0.968 tol / G
//     (so k <= 23 from tol = 2**-14.5 M on, and every rejected piece can be
//     split) and Theta > sqrt(7.744 tol / V); at most T sqrt(V / (7.744
//     tol)) <= 18 pi 402 < 22,731 of them have each depth, and the pieces
//     number at most 1 + 24 * 22,731 = 545,545 < 2**20.
#include "length.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "curves.h"
#include "tolerance_arguments.h"

namespace arcwright {

namespace {

constexpr double unit_roundoff = 0x1p-53;
constexpr double tolerance_floor = 0x1p-20;
// tau = tolerance * 31/64 (item 6).
constexpr double budget_share = 0.484375;
// The per-unit rounding allowance of a polynomial piece, over V (item 5).
constexpr double unit_slack_share = 0x1p-40;
// Inflations of computed positive bounds for their own rounding (item 5).
constexpr double bound_inflation = 1.0 + 0x1p-40;
constexpr double norm_inflation = 1.0 + 0x1p-48;
// Allowances, over the piece's largest |H_i|, for the rounding of the
// speed's lower bound and of the differences (item 4).
constexpr double projection_allowance = 0x1p-48;
constexpr double difference_allowance = 0x1p-44;
// Taylor coefficients of the speed that the bounds use: up to the sixth.
constexpr int taylor_order = 6;
// Boole's rule on [0, 1]: |error| <= (8/945) (1/4)**7 sup|f''''''|, which
// is sup|f''''''| / 6! / 2688.
constexpr double boole_error_divisor = 2688.0;
// The integral of |omega| over [0, 1], omega(v) = v (v - 1/4) (v - 1/2)
// (v - 3/4) (v - 1): 19/12288, rounded up (item P2).
constexpr double omega_integral = 19.0 / 12288.0 * (1.0 + 0x1p-50);

PyObject *refuse_pieces(double tolerance) {
  return refuse_tolerance("tolerance %R needs more than 2**20 pieces to "
                          "measure this curve",
                          tolerance);
}

// The tolerance floor's refusal, and what both curves keep of the
// tolerance and the estimate; false with ValueError pending.
template <bool rational>
bool start_measuring(const float *x, const float *y, const double *weights,
                     Py_ssize_t count, double tolerance,
                     Measuring<rational> &measuring) {
  const double magnitude = coordinate_magnitude(x, y, count);
  if (tolerance < tolerance_floor * magnitude) {
    refuse_tolerance("tolerance %R is below 2**-20 of the largest coordinate "
                     "magnitude %R",
                     tolerance, magnitude);
    return false;
  }
  measuring.estimate =
      segment_estimate(x, y, weights, static_cast<int>(count - 1), tolerance);
  measuring.tolerance = tolerance;
  measuring.magnitude = magnitude;
  measuring.budget = tolerance * budget_share;
  measuring.parameter_share = measuring.budget;
  return true;
}

// The bounds of the Taylor coefficients of the speed, c_5 and c_6 of item 4,
// from r_k (bounds of |G^(k)| / k!) and s (a lower bound of |G|): those of
// s (2 - sqrt(1 - Y)) with Y = 2 rho + rho**2, rho = r / s, where g_k =
// -[z**k] sqrt(1 - Y) = (Y_k + sum_{i+j=k} g_i g_j) / 2. Every term is
// positive, so each rounds relatively by a few units. Written out, so that
// the independent products need not wait for each other.
struct SpeedCoefficients {
  double fifth;
  double sixth;
};

SpeedCoefficients speed_coefficients(const double *r, double s) {
  const double inverse = 1.0 / s;
  const double p1 = r[1] * inverse;
  const double p2 = r[2] * inverse;
  const double p3 = r[3] * inverse;
  const double p4 = r[4] * inverse;
  const double p5 = r[5] * inverse;
  const double p6 = r[6] * inverse;
  const double y1 = 2.0 * p1;
  const double y2 = 2.0 * p2 + p1 * p1;
  const double y3 = 2.0 * p3 + 2.0 * (p1 * p2);
  const double y4 = 2.0 * p4 + (2.0 * (p1 * p3) + p2 * p2);
  const double y5 = 2.0 * p5 + 2.0 * (p1 * p4 + p2 * p3);
  const double y6 = 2.0 * p6 + (2.0 * (p1 * p5 + p2 * p4) + p3 * p3);
  const double g1 = 0.5 * y1;
  const double g2 = 0.5 * (y2 + g1 * g1);
  const double g3 = 0.5 * (y3 + 2.0 * (g1 * g2));
  const double g4 = 0.5 * (y4 + (2.0 * (g1 * g3) + g2 * g2));
  const double g5 = 0.5 * (y5 + 2.0 * (g1 * g4 + g2 * g3));
  const double g6 = 0.5 * (y6 + (2.0 * (g1 * g5 + g2 * g4) + g3 * g3));
  return {g5 * s * bound_inflation, g6 * s * bound_inflation};
}

// The polygon, the sum and the largest control point of a hodograph piece.
struct HodographSums {
  double norm[max_control_points];
  double polygon = 0.0;
  double largest = 0.0;
  Pair sum{0.0, 0.0};
};

HodographSums hodograph_sums(const Controls &piece, int degree) {
  HodographSums sums;
  for (int i = 0; i <= degree; ++i) {
    sums.norm[i] = norm(piece.x[i], piece.y[i]);
    sums.polygon = sums.polygon + sums.norm[i];
    sums.largest = std::max(sums.largest, sums.norm[i]);
    sums.sum.x = sums.sum.x + piece.x[i];
    sums.sum.y = sums.sum.y + piece.y[i];
  }
  return sums;
}

// s of item 4: min_i (H_i . e) / |e|, less its rounding; 0 or less where
// the speed is not bounded away from zero this way.
double speed_floor(const Controls &piece, int degree, Pair e, double largest) {
  const double length = norm(e.x, e.y);
  if (!(length > 0.0))
    return 0.0;
  double least = infinity;
  for (int i = 0; i <= degree; ++i)
    least = std::min(least, piece.x[i] * e.x + piece.y[i] * e.y);
  return least / length - projection_allowance * largest;
}

// r_k of item 4: C(m, k) max_i |Delta**k H_i|, with the differences'
// rounding.
void difference_bounds(const Measuring<false> &measuring, const Controls &piece,
                       double largest, double *r) {
  const int degree = measuring.degree;
  double dx[max_control_points];
  double dy[max_control_points];
  std::copy(piece.x, piece.x + degree + 1, dx);
  std::copy(piece.y, piece.y + degree + 1, dy);
  for (int k = 1; k <= taylor_order; ++k) {
    r[k] = 0.0;
    if (k > degree)
      continue;
    double most = 0.0;
    for (int i = 0; i + k <= degree; ++i) {
      dx[i] = dx[i + 1] - dx[i];
      dy[i] = dy[i + 1] - dy[i];
      most = std::max(most, dx[i] * dx[i] + dy[i] * dy[i]);
    }
    r[k] = measuring.binomial[k] *
           (std::sqrt(most) * norm_inflation + difference_allowance * largest);
  }
}

// The speed at Boole's nodes: the ends' from the sums, the inner ones from
// the node basis.
void sample_speeds(const Measuring<false> &measuring, const Controls &piece,
                   const HodographSums &sums, SpeedModel &model) {
  model.speed[0] = sums.norm[0];
  model.speed[boole_nodes - 1] = sums.norm[measuring.degree];
  for (int node = 1; node < boole_nodes - 1; ++node) {
    const int column = 2 * node - 1;
    double gx = 0.0;
    double gy = 0.0;
    for (int i = 0; i <= measuring.degree; ++i) {
      gx = gx + piece.x[i] * measuring.basis.value[i][column];
      gy = gy + piece.y[i] * measuring.basis.value[i][column];
    }
    model.speed[node] = norm(gx, gy);
  }
  model.sampled = true;
}

double boole_sum(const double *speed) {
  return (7.0 * (speed[0] + speed[4]) + 32.0 * (speed[1] + speed[3]) +
          12.0 * speed[2]) /
         90.0;
}

// The bounds of item 4 (the quadrature's error) and of item P2 (the
// model's), less their allowances; false where the speed is not bounded
// away from zero by its projection on the sum of the control points.
bool bound_speed(const Measuring<false> &measuring, const Controls &piece,
                 double h, const HodographSums &sums, SpeedModel &model) {
  model.bounded = false;
  model.sampled = false;
  const double s = speed_floor(piece, measuring.degree, sums.sum, sums.largest);
  if (!(s > 0.0))
    return false;
  double r[taylor_order + 1];
  difference_bounds(measuring, piece, sums.largest, r);
  const SpeedCoefficients c = speed_coefficients(r, s);
  model.bounded = true;
  model.h = h;
  model.quadrature_error =
      h * (c.sixth / boole_error_divisor) * bound_inflation;
  model.model_error = h * (c.fifth * omega_integral) * bound_inflation;
  return true;
}

// The bracket of item 3: its estimate, error bound and upper bound.
PieceMeasure bracket(const Measuring<false> &measuring,
                     const HodographSums &sums, double h) {
  const double step = h / (measuring.degree + 1);
  const double chord = norm(sums.sum.x, sums.sum.y);
  const double slack = measuring.unit_slack * h;
  PieceMeasure measure;
  measure.estimate = 0.5 * (sums.polygon + chord) * step;
  measure.error = 0.5 * (sums.polygon - chord) * step + slack;
  measure.upper = sums.polygon * step + slack;
  return measure;
}

// Boole's estimate in place of the bracket's where its error bound (with
// the slack) is smaller and within `limit`.
void prefer_quadrature(const Measuring<false> &measuring, const Controls &piece,
                       double h, const HodographSums &sums,
                       double quadrature_error, double limit,
                       PieceMeasure &measure, SpeedModel &model) {
  const double error = quadrature_error + measuring.unit_slack * h;
  if (!(error < measure.error && error <= limit))
    return;
  if (!model.sampled)
    sample_speeds(measuring, piece, sums, model);
  measure.estimate = boole_sum(model.speed) * h;
  measure.error = error;
}

} // namespace

bool prepare_measuring(const BezierCurve &curve, double tolerance,
                       Measuring<false> &measuring) {
  const double ones[max_control_points] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0,
                                           1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0,
                                           1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
  if (!start_measuring(curve.x, curve.y, ones, curve.count, tolerance,
                       measuring))
    return false;
  const int n = static_cast<int>(curve.count - 1);
  if (n == 0) {
    measuring.point = true;
    return true;
  }
  const int m = n - 1;
  measuring.degree = m;
  double largest = 0.0;
  for (int i = 0; i <= m; ++i) {
    measuring.root.x[i] =
        static_cast<double>(n) *
        (static_cast<double>(curve.x[i + 1]) - static_cast<double>(curve.x[i]));
    measuring.root.y[i] =
        static_cast<double>(n) *
        (static_cast<double>(curve.y[i + 1]) - static_cast<double>(curve.y[i]));
    largest = std::max(largest, norm(measuring.root.x[i], measuring.root.y[i]));
  }
  measuring.speed_bound = largest * norm_inflation;
  measuring.unit_slack = unit_slack_share * measuring.speed_bound;
  binomials_of(m, measuring.binomial);
  fill_node_basis(m, measuring.binomial, measuring.basis);
  return true;
}

bool prepare_measuring(const RationalCurve &curve, double tolerance,
                       Measuring<true> &measuring) {
  double scaled[max_control_points];
  homogeneous_controls(curve.x, curve.y, curve.weight, curve.count, true,
                       measuring.root, scaled);
  if (!start_measuring(curve.x, curve.y, scaled, curve.count, tolerance,
                       measuring))
    return false;
  const int n = static_cast<int>(curve.count - 1);
  measuring.degree = n;
  measuring.point = n == 0;
  // Item 7: (n + 1) (2.9 (1.01 + 1.01 d n) + 1.5) u M at depth d.
  for (int d = 0; d <= max_length_depth; ++d)
    measuring.depth_slack[d] = (n + 1) * (2.9 * (1.01 + 1.01 * d * n) + 1.5) *
                               unit_roundoff * measuring.magnitude;
  // Lambda: the whole curve's upper bound, its control polygon's.
  const double bound = measure_piece(measuring, measuring.root, 0).upper;
  measuring.parameter_share = 0.5 * measuring.budget;
  measuring.length_share =
      measuring.budget / (2.0 * (bound * norm_inflation + measuring.budget));
  return true;
}

PieceMeasure measure_piece(const Measuring<false> &measuring,
                           const Controls &piece, double h, SpeedModel &model) {
  const HodographSums sums = hodograph_sums(piece, measuring.degree);
  PieceMeasure measure = bracket(measuring, sums, h);
  model.bounded = false;
  model.sampled = false;
  const double limit = measuring.budget * h;
  if (measure.error <= limit || !bound_speed(measuring, piece, h, sums, model))
    return measure;
  prefer_quadrature(measuring, piece, h, sums, model.quadrature_error, limit,
                    measure, model);
  return measure;
}

bool speed_model(const Measuring<false> &measuring, const Controls &piece,
                 double h, SpeedModel &model) {
  const HodographSums sums = hodograph_sums(piece, measuring.degree);
  if (!bound_speed(measuring, piece, h, sums, model))
    return false;
  sample_speeds(measuring, piece, sums, model);
  return true;
}

PieceMeasure measure_part(const Measuring<false> &measuring,
                          const Controls &part, double h,
                          const SpeedModel &whole, SpeedModel *model) {
  const HodographSums sums = hodograph_sums(part, measuring.degree);
  PieceMeasure measure = bracket(measuring, sums, h);
  if (!whole.bounded)
    return measure;
  // h = 2**-k whole.h, exactly: the ratio and its powers are exact.
  const double ratio = h / whole.h;
  const double ratio6 = ratio * ratio * ratio * ratio * ratio * ratio;
  SpeedModel local;
  SpeedModel &own = model ? *model : local;
  own.bounded = true;
  own.sampled = false;
  own.h = h;
  own.quadrature_error = whole.quadrature_error * ratio6 * ratio;
  own.model_error = whole.model_error * ratio6;
  if (model)
    sample_speeds(measuring, part, sums, own);
  prefer_quadrature(measuring, part, h, sums, own.quadrature_error, infinity,
                    measure, own);
  return measure;
}

double piece_upper(const Measuring<false> &measuring, const Controls &piece,
                   double h) {
  double polygon = 0.0;
  for (int i = 0; i <= measuring.degree; ++i)
    polygon = polygon + norm(piece.x[i], piece.y[i]);
  return polygon * (h / (measuring.degree + 1)) + measuring.unit_slack * h;
}

PieceMeasure measure_piece(const Measuring<true> &measuring,
                           const Controls &piece, int depth) {
  const int n = measuring.degree;
  double px[max_control_points];
  double py[max_control_points];
  for (int i = 0; i <= n; ++i) {
    px[i] = piece.x[i] / piece.w[i];
    py[i] = piece.y[i] / piece.w[i];
  }
  double polygon = 0.0;
  for (int i = 0; i < n; ++i)
    polygon = polygon + norm(px[i + 1] - px[i], py[i + 1] - py[i]);
  const double chord = norm(px[n] - px[0], py[n] - py[0]);
  const double slack =
      measuring.depth_slack[depth] + (n + 6) * unit_roundoff * polygon;
  PieceMeasure measure;
  measure.estimate = 0.5 * (polygon + chord);
  measure.error = 0.5 * (polygon - chord) + slack;
  measure.upper = polygon + 2.0 * slack;
  return measure;
}

namespace {

template <bool rational>
PieceMeasure measure_in_walk(const Measuring<rational> &measuring,
                             const Controls &piece, int depth, double h,
                             SpeedModel &model) {
  if constexpr (rational) {
    (void)h;
    (void)model;
    return measure_piece(measuring, piece, depth);
  } else {
    (void)depth;
    return measure_piece(measuring, piece, h, model);
  }
}

// The pieces waiting to be walked, the right halves of those split: on the
// interpreter's allocator, taken at the first split.
class WaitingPieces {
public:
  WaitingPieces() noexcept = default;
  WaitingPieces(const WaitingPieces &) = delete;
  WaitingPieces &operator=(const WaitingPieces &) = delete;
  ~WaitingPieces() { PyMem_Free(pieces_); }

  struct Waiting {
    Controls controls;
    float a;
    int depth;
  };

  // A place for the next piece to wait in; null with MemoryError pending.
  Waiting *push() {
    if (!pieces_) {
      pieces_ = static_cast<Waiting *>(
          PyMem_Malloc(sizeof(Waiting) * max_length_depth));
      if (!pieces_) {
        PyErr_NoMemory();
        return nullptr;
      }
    }
    return &pieces_[count_++];
  }

  bool empty() const { return count_ == 0; }
  Waiting &pop() { return pieces_[--count_]; }

private:
  Waiting *pieces_ = nullptr;
  int count_ = 0;
};

// The dyadic walk of item 6: a piece is accepted when its error bound is
// within tau times its parameter length, else split at its middle, the left
// half next and the right one kept for later.
template <bool rational>
bool walk(const Measuring<rational> &measuring, PieceVisitor *visitor,
          double &length) {
  length = 0.0;
  if (measuring.estimate > static_cast<double>(max_pieces)) {
    refuse_tolerance("tolerance %R needs more than 2**20 pieces to measure "
                     "this curve, by an estimate of %R",
                     measuring.tolerance, measuring.estimate);
    return false;
  }
  if (measuring.point)
    return true;
  const int degree = measuring.degree;
  WaitingPieces waiting;
  Controls store[2];
  Controls *current = &store[0];
  Controls *left = &store[1];
  copy_controls<rational>(measuring.root, degree, *current);
  float a = 0.0f;
  int depth = 0;
  double total = 0.0;
  double total_error = 0.0;
  std::size_t count = 0;
  for (;;) {
    const double h = std::ldexp(1.0, -depth);
    SpeedModel model;
    const PieceMeasure measure =
        measure_in_walk<rational>(measuring, *current, depth, h, model);
    if (measure.error <= measuring.parameter_share * h +
                             measuring.length_share * measure.estimate) {
      if (++count > max_pieces) {
        refuse_pieces(measuring.tolerance);
        return false;
      }
      const double after = total + measure.estimate;
      const double after_error = total_error + measure.error;
      if (visitor) {
        const AcceptedPiece piece{a,           static_cast<float>(a + h),
                                  depth,       total,
                                  total_error, after,
                                  after_error, measure,
                                  current,     &model};
        if (!visitor->accept(piece))
          return false;
      }
      total = after;
      total_error = after_error;
      if (waiting.empty())
        break;
      const WaitingPieces::Waiting &next = waiting.pop();
      copy_controls<rational>(next.controls, degree, *current);
      a = next.a;
      depth = next.depth;
      continue;
    }
    if (!halvable(a, depth)) {
      refuse_tolerance("tolerance %R needs pieces of this curve shorter than "
                       "single-precision parameters resolve, near t = %R",
                       measuring.tolerance, static_cast<double>(a));
      return false;
    }
    WaitingPieces::Waiting *right = waiting.push();
    if (!right)
      return false;
    split<rational>(*current, degree, 0.5, 0.5, *left, right->controls);
    right->a = static_cast<float>(a + 0.5 * h);
    right->depth = depth + 1;
    std::swap(current, left);
    ++depth;
  }
  length = total;
  return true;
}

} // namespace

bool walk_pieces(const Measuring<false> &measuring, PieceVisitor *visitor,
                 double &length) {
  return walk<false>(measuring, visitor, length);
}

bool walk_pieces(const Measuring<true> &measuring, PieceVisitor *visitor,
                 double &length) {
  return walk<true>(measuring, visitor, length);
}

namespace {

template <typename Curve>
PyObject *curve_length(const char *name, PyObject *const *args,
                       Py_ssize_t nargs, PyObject *kwnames) {
  Curve curve;
  double tolerance;
  Measuring<std::is_same<Curve, RationalCurve>::value> measuring;
  double length;
  if (!curve_and_tolerance(name, args, nargs, kwnames, curve, tolerance) ||
      !prepare_measuring(curve, tolerance, measuring) ||
      !walk_pieces(measuring, nullptr, length))
    return nullptr;
  return PyFloat_FromDouble(length);
}

} // namespace

PyObject *bezier_curve_length(PyObject *, PyObject *const *args,
                              Py_ssize_t nargs, PyObject *kwnames) {
  return curve_length<BezierCurve>("bezier_curve_length", args, nargs, kwnames);
}

PyObject *rational_bezier_curve_length(PyObject *, PyObject *const *args,
                                       Py_ssize_t nargs, PyObject *kwnames) {
  return curve_length<RationalCurve>("rational_bezier_curve_length", args,
                                     nargs, kwnames);
}

} // namespace arcwright
