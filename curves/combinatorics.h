// Factorials modulo 2**64, their binomial quotient and the Bernstein basis.
#pragma once

#include <cstdint>
#include <optional>

namespace arcwright {

// n! modulo 2**64; 1 for every n <= 1.
std::uint64_t factorial_value(std::int32_t n);

// n! / ((n - k)! k!) by truncating unsigned 64-bit division of the wrapped
// factorials. Empty when the divisor wraps to zero modulo 2**64.
std::optional<std::uint64_t> combination_value(std::int32_t n, std::int32_t k);

// C(n, i) t**i (1 - t)**(n - i), formed in double from the single-precision
// 1 - t and rounded once to single precision. Empty exactly when
// combination_value(n, i) is; never for 0 <= i <= n <= 20.
std::optional<float> bernstein_basis(std::int32_t i, std::int32_t n, float t);

} // namespace arcwright
