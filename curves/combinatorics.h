// Factorials modulo 2**64, their binomial quotient and the Bernstein basis.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "float_evaluation.h"

namespace arcwright {

// Every curve evaluation runs these once per control point, so they are
// defined here, where the evaluators can inline them.

// n! modulo 2**64; 1 for every n <= 1.
inline std::uint64_t factorial_value(std::int32_t n) {
  // 66! holds 64 factors of two (33 + 16 + 8 + 4 + 2 + 1), so 2**64 divides
  // it and every larger factorial.
  if (n >= 66)
    return 0;
  // Multiplication modulo 2**64 is associative and commutative, so four
  // independent partial products give the same value as one running
  // product, with a quarter of the dependent multiplications.
  std::uint64_t lane[4] = {1, 1, 1, 1};
  std::uint64_t factor = 2;
  const auto last = static_cast<std::uint64_t>(n < 1 ? 1 : n);
  for (; factor + 3 <= last; factor += 4) {
    lane[0] *= factor;
    lane[1] *= factor + 1;
    lane[2] *= factor + 2;
    lane[3] *= factor + 3;
  }
  for (; factor <= last; ++factor)
    lane[0] *= factor;
  return (lane[0] * lane[1]) * (lane[2] * lane[3]);
}

// n - k in signed 32-bit arithmetic that wraps instead of overflowing.
inline std::int32_t wrapped_difference(std::int32_t n, std::int32_t k) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) -
                                   static_cast<std::uint32_t>(k));
}

// n! / ((n - k)! k!) by truncating unsigned 64-bit division of the wrapped
// factorials. Empty when the divisor wraps to zero modulo 2**64.
inline std::optional<std::uint64_t> combination_value(std::int32_t n,
                                                      std::int32_t k) {
  const std::uint64_t numerator = factorial_value(n);
  const std::uint64_t divisor =
      factorial_value(wrapped_difference(n, k)) * factorial_value(k);
  if (divisor == 0)
    return std::nullopt;
  return numerator / divisor;
}

// C(n, i) t**i (1 - t)**(n - i), formed in double from the single-precision
// 1 - t and rounded once to single precision. Empty exactly when
// combination_value(n, i) is; never for 0 <= i <= n <= 20.
inline std::optional<float> bernstein_basis(std::int32_t i, std::int32_t n,
                                            float t) {
  const std::optional<std::uint64_t> quotient = combination_value(n, i);
  if (!quotient)
    return std::nullopt;
  const float s = 1.0f - t;
  const double a = std::pow(static_cast<double>(s),
                            static_cast<double>(wrapped_difference(n, i)));
  const double b = std::pow(static_cast<double>(t), static_cast<double>(i));
  const double c = static_cast<double>(*quotient);
  return static_cast<float>(a * (b * c));
}

} // namespace arcwright
