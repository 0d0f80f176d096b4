// The parts of a curve's pieces that are formed once a call (the homogeneous
// control points, the node basis and the estimate) and the split (see
// pieces.h).
#include "pieces.h"

#include <array>
#include <utility>

#include "compat.h"

namespace arcwright {

namespace {

using quorvane::DoublePair;

// The split of one degree N, written out by the compiler from the index
// sequences below: level r + 1 forms its points j = 0 .. N - r - 1 in order,
// point j from points j and j + 1 of level r (in place: point j + 1 is read
// before it is replaced), x and y side by side in one DoublePair, the weights
// beside them. With the count fixed the whole triangle is straight-line code
// that the compiler keeps in registers; the arithmetic of every point is that
// of the loop it replaces.
template <bool rational, std::size_t... J>
inline void split_level(DoublePair *q, double *w, DoublePair alpha2,
                        DoublePair beta2, double alpha, double beta,
                        std::index_sequence<J...>) {
  ((q[J] = alpha2 * q[J] + beta2 * q[J + 1]), ...);
  if (rational)
    ((w[J] = alpha * w[J] + beta * w[J + 1]), ...);
}

// The first point of level r is the left part's r-th, the last the right
// part's (N - r)-th.
template <bool rational>
inline void keep_ends(const DoublePair *q, const double *w, int r, int last,
                      Controls &left, Controls &right) {
  left.x[r] = q[0][0];
  left.y[r] = q[0][1];
  right.x[last] = q[last][0];
  right.y[last] = q[last][1];
  if (rational) {
    left.w[r] = w[0];
    right.w[last] = w[last];
  }
}

template <bool rational, int N, std::size_t... R>
inline void split_levels(DoublePair *q, double *w, double alpha, double beta,
                         Controls &left, Controls &right,
                         std::index_sequence<R...>) {
  const DoublePair alpha2{alpha, alpha};
  const DoublePair beta2{beta, beta};
  ((split_level<rational>(q, w, alpha2, beta2, alpha, beta,
                          std::make_index_sequence<N - R>()),
    keep_ends<rational>(q, w, static_cast<int>(R) + 1,
                        N - static_cast<int>(R) - 1, left, right)),
   ...);
}

template <bool rational, int N>
void split_of_degree(const Controls &from, double alpha, double beta,
                     Controls &left, Controls &right) {
  DoublePair q[N + 1];
  double w[N + 1];
  for (int j = 0; j <= N; ++j) {
    q[j] = DoublePair{from.x[j], from.y[j]};
    w[j] = rational ? from.w[j] : 1.0;
  }
  keep_ends<rational>(q, w, 0, N, left, right);
  if constexpr (N > 0)
    split_levels<rational, N>(q, w, alpha, beta, left, right,
                              std::make_index_sequence<N>());
}

using FixedSplit = void (*)(const Controls &, double, double, Controls &,
                            Controls &);

template <bool rational, std::size_t... N>
constexpr std::array<FixedSplit, sizeof...(N)>
fixed_splits(std::index_sequence<N...>) {
  return {{split_of_degree<rational, static_cast<int>(N)>...}};
}

constexpr auto polynomial_splits =
    fixed_splits<false>(std::make_index_sequence<max_control_points>());
constexpr auto rational_splits =
    fixed_splits<true>(std::make_index_sequence<max_control_points>());

} // namespace

void split_polynomial(const Controls &from, int degree, double alpha,
                      double beta, Controls &left, Controls &right) {
  polynomial_splits[static_cast<std::size_t>(degree)](from, alpha, beta, left,
                                                      right);
}

void split_rational(const Controls &from, int degree, double alpha, double beta,
                    Controls &left, Controls &right) {
  rational_splits[static_cast<std::size_t>(degree)](from, alpha, beta, left,
                                                    right);
}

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

namespace {

// Every row of binomials and every degree's node basis, formed on first use
// (a function-local static: once, also with threads) by the code that forms
// one of them, so the same bits as forming them each call.
struct DegreeTables {
  double binomial[max_control_points][max_control_points];
  NodeBasis basis[max_control_points];
  DegreeTables() : binomial(), basis() {
    for (int degree = 0; degree < max_control_points; ++degree) {
      double row[max_control_points] = {1.0};
      for (int n = 1; n <= degree; ++n) {
        row[n] = 1.0;
        for (int i = n - 1; i > 0; --i)
          row[i] = row[i] + row[i - 1];
      }
      std::copy(row, row + degree + 1, binomial[degree]);
      fill_node_basis(degree, binomial[degree], basis[degree]);
    }
  }
};

const DegreeTables &degree_tables() {
  static const DegreeTables tables;
  return tables;
}

} // namespace

void binomials_of(int degree, double *binomial) {
  const double *row = degree_tables().binomial[degree];
  std::copy(row, row + degree + 1, binomial);
}

const NodeBasis &node_basis(int degree) {
  return degree_tables().basis[degree];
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
  double largest = weights[0];
  double least = infinity;
  for (int i = 0; i <= degree; ++i) {
    if (weights[i] > largest) {
      largest = weights[i];
      origin = i;
    }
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
