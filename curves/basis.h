// The row of Bernstein basis values a curve evaluation needs at one
// parameter: bernstein_basis(i, degree, t) for i = 0 .. degree.
#pragma once

#include <cstdint>

#include "combinatorics.h"

namespace arcwright {

// The curve evaluators take at most 20 control points: degree 19.
constexpr int max_degree = 19;

// bernstein_basis(i, degree, t) for every i, into row[0 .. degree]; degree is
// 0 to max_degree, where no factorial divisor wraps to zero.
inline void basis_row(int degree, float t, float *row) {
  for (int i = 0; i <= degree; ++i)
    row[i] = *bernstein_basis(i, degree, t);
}

} // namespace arcwright
