// The row of Bernstein basis values a curve evaluation needs at one
// parameter, bernstein_basis(i, degree, t) for i = 0 .. degree, with the
// powers formed by multiplication instead of pow, and the same bits.
//
// Why the bits are the same. Let u = 2**-53, R the exact value
// s**d * t**i * C with d = degree - i, s = 1 - t in single precision, and
// C = C(degree, i) (for degree <= 19 the specified factorial quotient is the
// exact binomial coefficient, at most 92378, exact in a double).
//  - Here: t and s are single-precision values, so t**2 is exact in a double;
//    t**k = t**(k-1) * t rounds once for every k >= 3, and so does s**k.
//    Then p = t**i * C and r = s**d * p round once each: at most degree + 2
//    <= 21 roundings of relative error u, so |r - R| <= 22u |R|.
//  - The specified route: a = pow(s, d) and b = pow(t, i), each within E of
//    the exact power, then two roundings: |r' - R| <= (2E + 3u) |R|.
//  - So |r - r'| <= (2E + 25u) |R| <= (2E + 26u) |r|. The margin m = 2**-40
//    |r| = 8192u |r| covers that for any E <= 4000u, that is for any pow
//    within about 2000 units in the last place. glibc's pow is within 0.54
//    units (the worst case stated in sysdeps/ieee754/dbl-64/e_pow.c, the
//    implementation since glibc 2.28); its manual's table of known maximal
//    errors gives 1 unit on x86_64.
//  - lo = r - m and hi = r + m are rounded too, by at most u |r|, so
//    [lo, hi] still holds every double within (8192 - 2)u |r| of r, r' among
//    them. Rounding a double to single precision is monotone: if lo and hi
//    round to the same value, so does every double between them, r'
//    included. Otherwise, rarely, the point takes the specified pow route.
//  - The bounds hold only without underflow and overflow: the shortcut is
//    taken where 2**-50 <= |t|, |s| <= 2**50 (both finite), so that every
//    power of degree <= 19, every product with C <= 2**17 and r itself lie
//    between 2**-950 and 2**967, and m between 2**-990 and 2**927, all normal
//    doubles. Every other t, infinities and NaN included, takes the pow route.
//  - Exact ends: for t = +0 or -0, s = 1, and for t = 1, s = +0. There every
//    power is exact: repeated multiplication gives 1, +0, or (for -0 and odd
//    k) -0, which is what pow returns for these arguments (C99 Annex F:
//    pow(x, 0) = 1, pow(1, y) = 1, pow(+-0, k) = +-0 for odd k > 0 and +0 for
//    even k > 0), and the products with C >= 1 are exact, so r = r'.
#pragma once

#include <cmath>
#include <cstdint>

#include "combinatorics.h"

namespace arcwright {

// The curve evaluators take at most 20 control points: degree 19.
constexpr int max_degree = 19;

// C(degree, i) for i = 0 .. degree, exactly, by Pascal's rule in integers.
inline void binomial_row(int degree, double *binomial) {
  std::uint32_t row[max_degree + 1] = {1};
  for (int n = 1; n <= degree; ++n) {
    row[n] = 1;
    for (int i = n - 1; i > 0; --i)
      row[i] += row[i - 1];
  }
  for (int i = 0; i <= degree; ++i)
    binomial[i] = static_cast<double>(row[i]);
}

// Where t lies for the powers by multiplication.
enum class PowerDomain {
  exact_ends, // t = +0, -0 or 1: every product is exact
  bounded,    // 2**-50 <= |t|, |s| <= 2**50: the rounding test applies
  outside,    // anything else: the pow route
};

// Whether 2**-50 <= |t|, |s| <= 2**50: false for t = 0 or s = 0, and
// written so that NaN fails every comparison. The comparisons are combined
// without branches, so that a loop over many parameters stays in vector
// lanes.
inline bool within_power_bounds(float t, float s) {
  constexpr double low = 0x1p-50;
  constexpr double high = 0x1p50;
  const double at = std::fabs(static_cast<double>(t));
  const double as = std::fabs(static_cast<double>(s));
  return (at >= low) & (at <= high) & (as >= low) & (as <= high);
}

inline PowerDomain power_domain(float t, float s) {
  if (t == 0.0f || s == 0.0f)
    return PowerDomain::exact_ends;
  if (within_power_bounds(t, s))
    return PowerDomain::bounded;
  return PowerDomain::outside;
}

// t**0 .. t**degree and s**0 .. s**degree by repeated multiplication, in
// double, in one pass.
inline void powers(double t, double s, int degree, double *t_power,
                   double *s_power) {
  t_power[0] = 1.0;
  s_power[0] = 1.0;
  for (int k = 1; k <= degree; ++k) {
    t_power[k] = t_power[k - 1] * t;
    s_power[k] = s_power[k - 1] * s;
  }
}

// r = s**(degree - i) * (t**i * C(degree, i)) for every i, as the specified
// route multiplies its factors, but with the powers multiplied out.
inline void multiplied_row(int degree, float t, const double *binomial,
                           double *r) {
  double t_power[max_degree + 1];
  double s_power[max_degree + 1];
  powers(static_cast<double>(t), static_cast<double>(1.0f - t), degree, t_power,
         s_power);
  for (int i = 0; i <= degree; ++i)
    r[i] = s_power[degree - i] * (t_power[i] * binomial[i]);
}

// Whether every double within the margin of r rounds to the single-precision
// value that r rounds to; if so, that value.
inline bool rounds_unambiguously(double r, float &value) {
  const double margin = std::fabs(r) * 0x1p-40;
  const auto lo = static_cast<float>(r - margin);
  const auto hi = static_cast<float>(r + margin);
  value = lo;
  return lo == hi;
}

// bernstein_basis(i, degree, t) for every i into row[0 .. degree], for
// degree 0 .. max_degree, given binomial_row(degree). Returns how many
// values took the pow route.
inline int basis_row(int degree, float t, const double *binomial, float *row) {
  const float s = 1.0f - t;
  const PowerDomain domain = power_domain(t, s);
  if (domain == PowerDomain::outside) {
    for (int i = 0; i <= degree; ++i)
      row[i] = *bernstein_basis(i, degree, t);
    return degree + 1;
  }
  double r[max_degree + 1];
  multiplied_row(degree, t, binomial, r);
  if (domain == PowerDomain::exact_ends) {
    for (int i = 0; i <= degree; ++i)
      row[i] = static_cast<float>(r[i]);
    return 0;
  }
  int pow_routes = 0;
  for (int i = 0; i <= degree; ++i)
    if (!rounds_unambiguously(r[i], row[i])) {
      row[i] = *bernstein_basis(i, degree, t);
      ++pow_routes;
    }
  return pow_routes;
}

// bernstein_basis(i, n, t) for one value: by multiplication behind the same
// test where 0 <= i <= n <= max_degree, by the specified route (wrapping
// factorials, a divisor that wraps to zero) everywhere else.
inline std::optional<float> bernstein_value(std::int32_t i, std::int32_t n,
                                            float t) {
  if (i < 0 || i > n || n > max_degree)
    return bernstein_basis(i, n, t);
  const float s = 1.0f - t;
  const PowerDomain domain = power_domain(t, s);
  if (domain == PowerDomain::outside)
    return bernstein_basis(i, n, t);
  double t_power[max_degree + 1];
  double s_power[max_degree + 1];
  powers(static_cast<double>(t), static_cast<double>(s), n, t_power, s_power);
  const auto binomial = static_cast<double>(*combination_value(n, i));
  const double r = s_power[n - i] * (t_power[i] * binomial);
  if (domain == PowerDomain::exact_ends)
    return static_cast<float>(r);
  float value;
  if (rounds_unambiguously(r, value))
    return value;
  return bernstein_basis(i, n, t);
}

} // namespace arcwright
