// Measuring a curve: the pieces of a dyadic subdivision, each with an
// estimate of its length and a proved bound of that estimate's error, walked
// from t = 0 to t = 1. The length functions add up the estimates; the length
// parameters functions also look inside the pieces (see length.cpp for the
// argument of the bounds and length_parameters.cpp for that of the search).
#pragma once

#include <cmath>
#include <cstddef>

#include "pieces.h"
#include "prepared_curves.h"

namespace arcwright {

// A piece at depth d spans 2**-d of the parameter range. It is split at its
// middle only where that is a single-precision value (everywhere down to
// 2**-24, finer only nearer t = 0), and never past this depth.
constexpr int max_length_depth = 64;

// Whether the piece of depth `depth` from `a` may be split.
inline bool halvable(float a, int depth) {
  if (depth >= max_length_depth)
    return false;
  const double middle = static_cast<double>(a) + std::ldexp(1.0, -depth - 1);
  return static_cast<double>(static_cast<float>(middle)) == middle;
}

// Boole's rule on [0, 1] and the interpolating quartic of its five nodes, 0,
// 1/4, 1/2, 3/4 and 1: the inner three are the sampling nodes 2/8, 4/8 and
// 6/8 of pieces.h, whose basis values NodeBasis holds.
constexpr int boole_nodes = 5;

// A piece's estimate of its length and the bound of the estimate's error
// (each against the exact curve's piece, every rounding included), and an
// upper bound of that length.
struct PieceMeasure {
  double estimate = 0.0;
  double error = infinity;
  double upper = infinity;
};

// What a polynomial piece's quadrature computed: the bounds of its
// quadrature's and its model's errors, less their rounding allowances
// (items 4 and P2), and the speed at Boole's nodes. A part of the piece,
// 2**-k of it, has bounds 2**-7k and 2**-6k of these.
struct SpeedModel {
  bool bounded = false;
  bool sampled = false;
  double h = 0.0;
  double quadrature_error = 0.0;
  double model_error = 0.0;
  double speed[boole_nodes];
};

// The curve, ready for measuring: for the polynomial curve its hodograph
// (degree n - 1, control points n (P_{i+1} - P_i)), for the rational curve
// its homogeneous control points (degree n).
template <bool rational> struct Measuring {
  int degree = 0;
  Controls root;
  NodeBasis basis;
  double tolerance = 0.0;
  // tau, the share of the tolerance that the pieces' errors may add up to.
  double budget = 0.0;
  // A piece is accepted when its error bound is within the first share
  // times its parameter length plus the second times its estimate (item 6):
  // tau and 0 for the polynomial curve, tau / 2 and tau / (2 (Lambda +
  // tau)) for the rational one, Lambda an upper bound of its length.
  double parameter_share = 0.0;
  double length_share = 0.0;
  // The polyline's estimate of the pieces the tolerance needs, refused
  // above 2**20 when the walk starts.
  double estimate = 0.0;
  // The polynomial curve: the bound V of every piece's control points and
  // the rounding allowance per unit of parameter.
  double speed_bound = 0.0;
  double unit_slack = 0.0;
  // C(m, k), for the polynomial curve's difference bounds.
  double binomial[max_control_points] = {};
  // The rational curve: M, and the rounding allowance of a piece at each
  // depth.
  double magnitude = 0.0;
  double depth_slack[max_length_depth + 1] = {};
  // Pieces of zero length only (a single point): the length is 0.
  bool point = false;
};

// The tolerance floor's refusal and the curve ready for measuring; false
// with ValueError pending.
bool prepare_measuring(const BezierCurve &curve, double tolerance,
                       Measuring<false> &measuring);
bool prepare_measuring(const RationalCurve &curve, double tolerance,
                       Measuring<true> &measuring);

// A piece's measure in the walk: the bracket where it meets the budget,
// else the better of it and the quadrature; `model` receives what the
// quadrature computed.
PieceMeasure measure_piece(const Measuring<false> &measuring,
                           const Controls &piece, double h, SpeedModel &model);
PieceMeasure measure_piece(const Measuring<true> &measuring,
                           const Controls &piece, int depth);

// The speed model of a polynomial piece, bounded and sampled; false where
// the speed is not bounded away from zero on it.
bool speed_model(const Measuring<false> &measuring, const Controls &piece,
                 double h, SpeedModel &model);

// A part of a polynomial piece whose speed model is `whole`: the better of
// its bracket and, where `whole` is bounded, the quadrature with the bound
// scaled from whole's, which is never above the piece's own (item P3).
// `model`, when given, receives the part's own model.
PieceMeasure measure_part(const Measuring<false> &measuring,
                          const Controls &part, double h,
                          const SpeedModel &whole, SpeedModel *model);

// An upper bound of a polynomial piece's length, the polygon's bound alone.
double piece_upper(const Measuring<false> &measuring, const Controls &piece,
                   double h);

// One accepted piece, as the walk hands it on: [a, b], the cumulative
// estimate before and after it with the bounds of their errors, and its
// control points.
struct AcceptedPiece {
  float a;
  float b;
  int depth;
  double before;
  double before_error;
  double after;
  double after_error;
  PieceMeasure measure;
  const Controls *controls;
  // The polynomial curve: what its quadrature computed, if anything.
  const SpeedModel *model;
};

// Receives the accepted pieces in order; returning false stops the walk
// with the error pending.
class PieceVisitor {
public:
  virtual bool accept(const AcceptedPiece &piece) = 0;

protected:
  ~PieceVisitor() = default;
};

// The length estimate of the whole curve, walking its pieces, after the
// refusal by the polyline's estimate; false with the error pending (a
// refusal, or the visitor's error).
bool walk_pieces(const Measuring<false> &measuring, PieceVisitor *visitor,
                 double &length);
bool walk_pieces(const Measuring<true> &measuring, PieceVisitor *visitor,
                 double &length);

} // namespace arcwright
