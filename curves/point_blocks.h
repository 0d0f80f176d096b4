// A curve evaluated at a block of parameters side by side: the same
// operations in the same order as the point at one parameter, lane by lane,
// so that the compiler may use vector instructions across the parameters
// without changing a bit of any result.
#pragma once

#include "prepared_curves.h"

namespace arcwright {

constexpr int block_lanes = 16;

// Parameters in, points out. A block is always evaluated whole: a caller
// with fewer parameters fills the other lanes with any value and ignores
// their points.
struct PointBlock {
  float t[block_lanes];
  float x[block_lanes];
  float y[block_lanes];
};

// x[k], y[k] = curve_point(curve, t[k]) for every lane k, bit for bit.
void evaluate_block(const BezierCurve &curve, PointBlock &block);
void evaluate_block(const RationalCurve &curve, PointBlock &block);

} // namespace arcwright
