// Curve points at a block of parameters side by side.
//
// Why the bits are those of curve_point. Each lane runs, on its own
// parameter, exactly the operations of the single-parameter route in their
// order: single-precision and double-precision operations, each correctly
// rounded whether the instruction handles one lane or several, with
// contraction off and no reassociation (no sum is reordered across control
// points; only independent lanes run together).
//  - Closed forms: closed_form_weights and closed_form_sum themselves, per
//    lane, with the count known at compile time.
//  - Bernstein sums: basis_row multiplies its powers out and keeps a value
//    only behind its rounding test, where the parameter lies within the
//    power bounds. Here every lane forms the same powers and products (the
//    power of t is carried from one control point to the next by the same
//    multiplications that fill basis_row's table) and the same test, and
//    accumulates the sums as the single route does. A lane whose parameter
//    lies outside the bounds (the exact ends 0 and 1 included) or any of
//    whose values fails the test is evaluated again by curve_point, which
//    gives its point whatever route basis_row takes there; for every other
//    lane basis_row would have kept exactly the values used here.
#include "point_blocks.h"

#include <algorithm>
#include <cstdint>

namespace arcwright {

namespace {

template <Py_ssize_t count>
void closed_form_block(const BezierCurve &curve, PointBlock &block) {
  for (int k = 0; k < block_lanes; ++k) {
    float weight[max_closed_form_points];
    closed_form_weights(count, block.t[k], weight);
    const Point point = closed_form_sum(curve, weight, count);
    block.x[k] = point.x;
    block.y[k] = point.y;
  }
}

// What a Bernstein sum's lanes share: the powers of s = 1 - t for every
// exponent up to the degree, and the powers of t up to the current control
// point, as basis_row's powers() forms them.
struct BasisLanes {
  int degree;
  double t[block_lanes];
  double t_power[block_lanes];
  double s_power[max_degree + 1][block_lanes];
  // Whether the lane's values are all proved to be basis_row's: 1 or 0, as
  // wide as a float, so that the test's comparisons stay in vector lanes.
  std::int32_t proved[block_lanes];
};

void start_lanes(int degree, const PointBlock &block, BasisLanes &lanes) {
  lanes.degree = degree;
  double s[block_lanes];
  for (int k = 0; k < block_lanes; ++k) {
    const float single_s = 1.0f - block.t[k];
    lanes.proved[k] =
        static_cast<std::int32_t>(within_power_bounds(block.t[k], single_s));
    lanes.t[k] = static_cast<double>(block.t[k]);
    s[k] = static_cast<double>(single_s);
    lanes.t_power[k] = 1.0;
    lanes.s_power[0][k] = 1.0;
  }
  double power[block_lanes];
  std::fill(power, power + block_lanes, 1.0);
  for (int p = 1; p <= degree; ++p)
    for (int k = 0; k < block_lanes; ++k) {
      power[k] = power[k] * s[k];
      lanes.s_power[p][k] = power[k];
    }
}

// The basis value of control point i in every lane (which must be taken in
// order i = 0, 1, ...): basis_row's r[i] behind its rounding test.
void basis_lanes(BasisLanes &lanes, int i, const double *binomial,
                 float *value) {
  for (int k = 0; k < block_lanes; ++k) {
    const double r =
        lanes.s_power[lanes.degree - i][k] * (lanes.t_power[k] * binomial[i]);
    const bool unambiguous = rounds_unambiguously(r, value[k]);
    lanes.proved[k] &= static_cast<std::int32_t>(unambiguous);
    lanes.t_power[k] = lanes.t_power[k] * lanes.t[k];
  }
}

// Lane k by the single-parameter route.
template <typename Curve>
void single_route(const Curve &curve, int k, PointBlock &block) {
  const Point point = curve_point(curve, block.t[k]);
  block.x[k] = point.x;
  block.y[k] = point.y;
}

// The lanes the test did not prove, by the single-parameter route.
template <typename Curve>
void redo_unproved(const Curve &curve, const BasisLanes &lanes,
                   PointBlock &block) {
  for (int k = 0; k < block_lanes; ++k)
    if (!lanes.proved[k])
      single_route(curve, k, block);
}

void bernstein_sum_block(const BezierCurve &curve, PointBlock &block) {
  BasisLanes lanes;
  start_lanes(static_cast<int>(curve.count - 1), block, lanes);
  float x[block_lanes] = {};
  float y[block_lanes] = {};
  for (int i = 0; i < curve.count; ++i) {
    float weight[block_lanes];
    basis_lanes(lanes, i, curve.binomial, weight);
    for (int k = 0; k < block_lanes; ++k) {
      x[k] = x[k] + curve.x[i] * weight[k];
      y[k] = y[k] + curve.y[i] * weight[k];
    }
  }
  for (int k = 0; k < block_lanes; ++k) {
    block.x[k] = x[k];
    block.y[k] = y[k];
  }
  redo_unproved(curve, lanes, block);
}

} // namespace

void evaluate_block(const BezierCurve &curve, PointBlock &block) {
  switch (curve.count) {
  case 2:
    closed_form_block<2>(curve, block);
    return;
  case 3:
    closed_form_block<3>(curve, block);
    return;
  case 4:
    closed_form_block<4>(curve, block);
    return;
  case 5:
    closed_form_block<5>(curve, block);
    return;
  default:
    bernstein_sum_block(curve, block);
    return;
  }
}

void evaluate_block(const RationalCurve &curve, PointBlock &block) {
  if (curve.count == 0) {
    // No basis at all: 0 / 0 in every lane, as the single route divides.
    for (int k = 0; k < block_lanes; ++k)
      single_route(curve, k, block);
    return;
  }
  BasisLanes lanes;
  start_lanes(static_cast<int>(curve.count - 1), block, lanes);
  float x_sum[block_lanes] = {};
  float y_sum[block_lanes] = {};
  float weight_sum[block_lanes] = {};
  for (int i = 0; i < curve.count; ++i) {
    float basis[block_lanes];
    basis_lanes(lanes, i, curve.binomial, basis);
    for (int k = 0; k < block_lanes; ++k) {
      const auto weighted_basis =
          static_cast<float>(static_cast<double>(basis[k]) * curve.weight[i]);
      x_sum[k] = x_sum[k] + curve.x[i] * weighted_basis;
      weight_sum[k] = weight_sum[k] + weighted_basis;
      y_sum[k] = y_sum[k] + curve.y[i] * weighted_basis;
    }
  }
  for (int k = 0; k < block_lanes; ++k) {
    block.x[k] = x_sum[k] / weight_sum[k];
    block.y[k] = y_sum[k] / weight_sum[k];
  }
  redo_unproved(curve, lanes, block);
}

} // namespace arcwright
