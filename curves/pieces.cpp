// The parts of a curve's pieces that are formed once a call: the homogeneous
// control points, the node basis and the estimate (see pieces.h).
#include "pieces.h"

namespace arcwright {

void homogeneous_controls(const float *x, const float *y, const double *weights,
                          Py_ssize_t count, bool rational, Controls &controls,
                          double *scaled) {
  double largest = 0.0;
  for (Py_ssize_t i = 0; i < count; ++i)
    largest = std::max(largest, rational ? weights[i] : 1.0);
  int exponent;
  std::frexp(largest, &exponent);
  for (Py_ssize_t i = 0; i < count; ++i) {
    scaled[i] = rational ? std::ldexp(weights[i], 1 - exponent) : 1.0;
    controls.x[i] = static_cast<double>(x[i]) * scaled[i];
    controls.y[i] = static_cast<double>(y[i]) * scaled[i];
    controls.w[i] = scaled[i];
  }
}

double coordinate_magnitude(const float *x, const float *y, Py_ssize_t count) {
  double largest = 0.0;
  for (Py_ssize_t i = 0; i < count; ++i)
    largest = std::max({largest, std::fabs(static_cast<double>(x[i])),
                        std::fabs(static_cast<double>(y[i]))});
  return largest;
}

void binomials_of(int degree, double *binomial) {
  double row[max_control_points] = {1.0};
  for (int n = 1; n <= degree; ++n) {
    row[n] = 1.0;
    for (int i = n - 1; i > 0; --i)
      row[i] = row[i] + row[i - 1];
  }
  std::copy(row, row + degree + 1, binomial);
}

void fill_node_basis(int degree, const double *binomial, NodeBasis &basis) {
  for (int k = 1; k < node_count; ++k) {
    const double t = static_cast<double>(k) / node_count;
    const double s = 1.0 - t;
    double t_power[max_control_points];
    double s_power[max_control_points];
    t_power[0] = 1.0;
    s_power[0] = 1.0;
    for (int i = 1; i <= degree; ++i) {
      t_power[i] = t_power[i - 1] * t;
      s_power[i] = s_power[i - 1] * s;
    }
    for (int i = 0; i <= degree; ++i)
      basis.value[i][k - 1] = binomial[i] * t_power[i] * s_power[degree - i];
  }
}

// Relative to the control point of the largest weight (the first of them),
// whose own term then vanishes, so that a curve and its reverse are estimated
// alike. Scaling every weight by one power of two scales the numerator and
// the least weight alike, exactly.
double segment_estimate(const float *x, const float *y, const double *weights,
                        int degree, double tolerance) {
  int origin = 0;
  double least = infinity;
  for (int i = 0; i <= degree; ++i) {
    if (weights[i] > weights[origin])
      origin = i;
    least = std::min(least, weights[i]);
  }
  double ex[max_control_points];
  double ey[max_control_points];
  for (int i = 0; i <= degree; ++i) {
    ex[i] = weights[i] *
            (static_cast<double>(x[i]) - static_cast<double>(x[origin]));
    ey[i] = weights[i] *
            (static_cast<double>(y[i]) - static_cast<double>(y[origin]));
  }
  const double bend = norm(second_difference_bound(ex, degree),
                           second_difference_bound(ey, degree));
  return std::ceil(std::sqrt(bend / (4.0 * tolerance * least)));
}

} // namespace arcwright
