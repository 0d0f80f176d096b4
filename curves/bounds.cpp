// ARGUMENT PLACEHOLDER
#include <algorithm>
#include <cmath>
#include <limits>

#include "arguments.h"
#include "curves.h"
#include "piece_stack.h"
#include "pieces.h"
#include "prepared_curves.h"
#include "tolerance_arguments.h"

namespace arcwright {

namespace {

constexpr double unit = 0x1p-53;
constexpr double single_unit = 0x1p-24;
// Item 2 below: the allowance nu for the computed pieces' rounding.
constexpr double piece_allowance = 0x1p-37;
// Item 3: the search's target above its best value.
constexpr double search_target = 0x1p-24;
// Item 3: the deepest pieces, after which a piece's hull bounds it.
constexpr int polynomial_depth_cap = 60;
constexpr int rational_depth_cap = 320;
// Item 1: the closed route's bracket half-width.
constexpr double bracket_half_width = 0x1p-26;
// The weights within which the rational call's sums stay normal.
constexpr double least_drawn_weight = 0x1p-60;
constexpr double largest_drawn_weight = 0x1p60;

// Part A, closed forms: Bernstein coefficients, in units of 2**-24, of the
// bound rho_j(t) of the call's rounding per |coordinate j|, for 2 to 5
// control points: [count - 2][j][k].
const double closed_form_rounding[4][5][5] = {
    {{3.0625, 0}, {0, 2.0625}},
    {{4.0625, 1.0625, 2.0625}, {0, 4.0625, 2.0625}, {0, 0, 3.0625}},
    {{5.0625, 2.0625, 6.0625, 14.0625},
     {0, 6.0625, 8.0625, 27.0625},
     {0, 0, 6.0625, 15.0625},
     {0, 0, 0, 4.0625}},
    {{6.0625, 1.0625, 4.0625, 12.0625, 30.0625},
     {0, 6.0625, 6.0625, 27.0625, 84.0625},
     {0, 0, 7.0625, 18.0625, 78.0625},
     {0, 0, 0, 6.0625, 20.0625},
     {0, 0, 0, 0, 5.0625}},
};

double magnitude_of(const float *value, Py_ssize_t count) {
  double largest = 0.0;
  for (Py_ssize_t i = 0; i < count; ++i)
    largest = std::max(largest, std::fabs(static_cast<double>(value[i])));
  return largest;
}

// Part A: the bound of bezier_curve's rounding of one coordinate, as
// Bernstein coefficients R_k.
void polynomial_call_rounding(const float *value, Py_ssize_t count,
                              double magnitude, double *rounding) {
  const int n = static_cast<int>(count - 1);
  for (int k = 0; k <= n; ++k) {
    double units = 0.0;
    if (is_closed_form(count)) {
      for (int j = 0; j <= n; ++j)
        units += closed_form_rounding[count - 2][j][k] *
                 std::fabs(static_cast<double>(value[j]));
    } else {
      units =
          (2.0 * (n - k) + 3.0625) * std::fabs(static_cast<double>(value[k]));
    }
    rounding[k] = units * single_unit + 0x1p-50 * magnitude;
  }
}

bool weights_drawn(const RationalCurve &curve) {
  for (Py_ssize_t i = 0; i < curve.count; ++i)
    if (!(curve.weight[i] >= least_drawn_weight &&
          curve.weight[i] <= largest_drawn_weight))
      return false;
  return true;
}

// Part A: the bound of rational_bezier_curve's rounding of one coordinate,
// as the coefficients R_k of a rational function with the curve's weights;
// zero where the weights leave the range within which the call is promised.
void rational_call_rounding(const RationalCurve &curve, const float *value,
                            double magnitude, double *rounding) {
  const int n = static_cast<int>(curve.count - 1);
  if (!weights_drawn(curve)) {
    std::fill(rounding, rounding + n + 1, 0.0);
    return;
  }
  double least = infinity;
  double largest = 0.0;
  for (int i = 0; i <= n; ++i) {
    least = std::min(least, curve.weight[i]);
    largest = std::max(largest, curve.weight[i]);
  }
  const double underflow = 0x1p-146 * (n + 1) *
                               (largest / least + 1.0 / least + 1.0) *
                               magnitude_of(value, curve.count) +
                           0x1p-50 * magnitude;
  for (int i = 0; i <= n; ++i)
    rounding[i] = (4.0 * n - 2.0 * i + 7.25) *
                      std::fabs(static_cast<double>(value[i])) * single_unit +
                  underflow;
}

// ---------------------------------------------------------------------------
// Part B, item 1: the closed route for the polynomial curve of degree 1 to 3.

// q(x) = sum d_i B_i(x) for two or three coefficients, x in [0, 1].
double derivative_at(const double *d, int terms, double x) {
  const double y = 1.0 - x;
  if (terms == 2)
    return d[0] * y + d[1] * x;
  return (d[0] * y) * y + ((2.0 * d[1]) * x) * y + (d[2] * x) * x;
}

// sum g_i B_i(v), de Casteljau in double.
double value_at(const double *g, int n, double v) {
  double level[4];
  std::copy(g, g + n + 1, level);
  const double a = 1.0 - v;
  for (int r = 1; r <= n; ++r)
    for (int j = 0; j + r <= n; ++j)
      level[j] = a * level[j] + v * level[j + 1];
  return level[0];
}

// An upper bound of sum g_i B_i over [0, 1] for degree 1 to 3, or false
// where the route proves none.
bool closed_upper_bound(const double *g, int n, double &upper) {
  const double ends = std::max(g[0], g[n]);
  if (n == 1) {
    upper = ends;
    return true;
  }
  double d[3];
  bool rising = true;
  bool falling = true;
  double largest = 0.0;
  for (int i = 0; i < n; ++i) {
    d[i] = g[i + 1] - g[i];
    rising = rising && d[i] >= 0.0;
    falling = falling && d[i] <= 0.0;
    largest = std::max(largest, std::fabs(d[i]));
  }
  if (rising || falling) {
    upper = rising ? g[n] : g[0];
    return true;
  }
  // The derivative's coefficients change sign.
  const double first = d[0];
  const double last = d[n - 1];
  if (first < 0.0 && last > 0.0) {
    upper = ends;
    return true;
  }
  if (n == 2) {
    // first > 0 > last: the largest value g0 + d0**2 / (d0 - d1).
    const double rise = first * first / (first - last);
    upper =
        std::max(ends, (g[0] + rise) + 10.0 * unit * (std::fabs(g[0]) + rise));
    return true;
  }
  if (first == 0.0 || last == 0.0)
    return false;
  const double kappa =
      std::max(std::fabs(g[0]),
               std::max({std::fabs(g[1]), std::fabs(g[2]), std::fabs(g[3])}));
  const double discriminant = d[1] * d[1] - first * last;
  const double discriminant_error =
      4.1 * unit * (d[1] * d[1] + std::fabs(first * last));
  if (first * last > 0.0) {
    if (discriminant < -discriminant_error) {
      upper = first > 0.0 ? g[n] : g[0];
      return true;
    }
    if (!(discriminant > discriminant_error))
      return false;
  }
  // The one root where the derivative turns from positive to negative.
  const double h = first - d[1];
  const double s = std::sqrt(std::max(discriminant, 0.0));
  const double a = (first - 2.0 * d[1]) + last;
  double root;
  if (h >= 0.0)
    root = h + s > 0.0 ? first / (h + s) : -1.0;
  else
    root = a != 0.0 ? (h - s) / a : -1.0;
  if (!(root >= 0.0 && root <= 1.0))
    return false;
  const double low = std::max(0.0, root - bracket_half_width);
  const double high = std::min(1.0, root + bracket_half_width);
  const double error = 7.2 * unit * largest;
  const bool positive_before =
      low == 0.0 ? first > 0.0 : derivative_at(d, 3, low) > error;
  const bool negative_after =
      high == 1.0 ? last < 0.0 : derivative_at(d, 3, high) < -error;
  if (!positive_before || !negative_after)
    return false;
  const double width = high - low;
  const double inside = value_at(g, 3, root) +
                        (11.2 * unit * kappa + 12.1 * width * width * largest);
  upper = std::max(ends, inside);
  return true;
}

// ---------------------------------------------------------------------------
// Part B, items 2 and 3: the search over pieces for any degree and the
// rational curve.

// The homogeneous coefficients (X_i, w_i) of a piece, w_i = 1 for the
// polynomial curve.
struct Function {
  Pair term[max_control_points];
};

void halve(const Function &from, int n, Function &left, Function &right) {
  Pair level[max_control_points];
  std::copy(from.term, from.term + n + 1, level);
  left.term[0] = level[0];
  right.term[n] = level[n];
  for (int r = 1; r <= n; ++r) {
    for (int j = 0; j + r <= n; ++j)
      level[j] = combine(0.5, level[j], 0.5, level[j + 1]);
    left.term[r] = level[0];
    right.term[n - r] = level[n - r];
  }
}

// K(v), K'(v) and K''(v) of a function and its weight W(v), at v, de
// Casteljau on the pairs (K_i, w_i).
struct Evaluation {
  double value;
  double weight;
  double slope;
  double slope_weight;
  double bend;
};

Evaluation evaluate(const Pair *k, int n, double v) {
  Pair level[max_control_points];
  std::copy(k, k + n + 1, level);
  const double a = 1.0 - v;
  Evaluation e{0.0, 0.0, 0.0, 0.0, 0.0};
  for (int r = 0;; ++r) {
    const int last = n - r;
    if (last == 2)
      e.bend = static_cast<double>(n * (n - 1)) *
               ((level[0].x - 2.0 * level[1].x) + level[2].x);
    if (last == 1) {
      e.slope = static_cast<double>(n) * (level[1].x - level[0].x);
      e.slope_weight = level[0].y + level[1].y;
    }
    if (last == 0)
      break;
    for (int j = 0; j < last; ++j)
      level[j] = combine(a, level[j], v, level[j + 1]);
  }
  e.value = level[0].x;
  e.weight = level[0].y;
  return e;
}

// What a search keeps while it runs.
struct Search {
  int degree;
  double magnitude; // M_g
  double best;      // L
  double target;
  double capped = -infinity; // hull bounds of the pieces not searched
};

// Whether K = sum (X_i - c w_i + mu w_i) B_i is proven to be at most 0 on
// the piece (item 2), so that the function is at most c there; `sample`
// receives a value the function nearly takes in the piece, where the test
// evaluates it.
bool below(const Function &piece, int n, double c, double magnitude,
           double &sample) {
  const double mu = piece_allowance * (magnitude + std::fabs(c));
  Pair k[max_control_points];
  double top = -infinity;
  for (int i = 0; i <= n; ++i) {
    const double w = piece.term[i].y;
    k[i] = {(piece.term[i].x - c * w) + mu * w, w};
    top = std::max(top, k[i].x);
  }
  if (top <= 0.0)
    return true;
  if (n < 2)
    return false;
  double kappa = 0.0;
  for (int i = 0; i <= n; ++i)
    kappa = std::max(kappa, std::fabs(k[i].x));
  double worst = -infinity;
  for (int i = 0; i + 2 <= n; ++i)
    worst = std::max(worst, (k[i].x - 2.0 * k[i + 1].x) + k[i + 2].x);
  const double margin = -worst - 8.1 * unit * kappa;
  if (!(margin > 0.0))
    return false;
  // A lower bound of -K'' on [0, 1].
  const double bend =
      static_cast<double>(n * (n - 1)) * margin * (1.0 - 4.0 * unit);
  if (k[1].x <= k[0].x)
    return k[0].x <= 0.0;
  if (k[n - 1].x <= k[n].x)
    return k[n].x <= 0.0;
  const double rise = k[1].x - k[0].x;
  double v = rise / (rise + (k[n - 1].x - k[n].x));
  const double scale = 2.01 * magnitude + mu;
  const double eps = (5.03 * n + 0.02) * unit;
  for (int step = 0; step < 2; ++step) {
    const Evaluation e = evaluate(k, n, v);
    sample = c - mu + e.value / e.weight;
    const double value = e.value + eps * scale * e.weight * (1.0 + 4.0 * eps);
    const double slope = std::fabs(e.slope) +
                         n * (eps * scale * e.slope_weight * (1.0 + 4.0 * eps) +
                              2.0 * unit * std::fabs(e.slope / n));
    if (value + (slope * slope / (2.0 * bend)) * (1.0 + 8.0 * unit) < 0.0)
      return true;
    if (!(e.bend < 0.0))
      return false;
    v = std::min(1.0, std::max(0.0, v - e.slope / e.bend));
  }
  return false;
}

// The hull bound of a piece (item 3).
double hull_bound(const Function &piece, int n, double magnitude) {
  double largest = -infinity;
  for (int i = 0; i <= n; ++i)
    largest = std::max(largest, piece.term[i].x / piece.term[i].y);
  return largest + 0x1p-36 * magnitude;
}

void store(const Function &piece, int n, int depth, double *record) {
  for (int i = 0; i <= n; ++i) {
    record[2 * i] = piece.term[i].x;
    record[2 * i + 1] = piece.term[i].y;
  }
  record[2 * n + 2] = depth;
}

int load(const double *record, int n, Function &piece) {
  for (int i = 0; i <= n; ++i)
    piece.term[i] = {record[2 * i], record[2 * i + 1]};
  return static_cast<int>(record[2 * n + 2]);
}

// An upper bound of the function (item 3), false with MemoryError pending.
bool searched_upper_bound(const Function &whole, int n, bool rational,
                          double magnitude, double &upper) {
  Search search{n, magnitude,
                std::max(whole.term[0].x / whole.term[0].y,
                         whole.term[n].x / whole.term[n].y),
                search_target * magnitude};
  const int depth_cap = rational ? rational_depth_cap : polynomial_depth_cap;
  const std::size_t record = 2 * static_cast<std::size_t>(n) + 3;
  PieceStack stack(record);
  double *top = stack.push();
  if (!top)
    return false;
  store(whole, n, 0, top);
  std::size_t looked_at = 0;
  double scratch[2 * max_control_points + 1];
  Function piece;
  Function left;
  Function right;
  while (!stack.empty()) {
    stack.pop(scratch);
    const int depth = load(scratch, n, piece);
    double sample = -infinity;
    if (below(piece, n, search.best + search.target, magnitude, sample))
      continue;
    if (sample > search.best) {
      search.best = sample;
      if (below(piece, n, search.best + search.target, magnitude, sample))
        continue;
    }
    if (depth == depth_cap || ++looked_at >= max_pieces) {
      search.capped = std::max(search.capped, hull_bound(piece, n, magnitude));
      continue;
    }
    halve(piece, n, left, right);
    search.best = std::max(search.best, left.term[n].x / left.term[n].y);
    // The piece with the larger hull is searched first.
    const bool left_first =
        hull_bound(left, n, 0.0) >= hull_bound(right, n, 0.0);
    double *later = stack.push();
    if (!later)
      return false;
    store(left_first ? right : left, n, depth + 1, later);
    double *sooner = stack.push();
    if (!sooner)
      return false;
    store(left_first ? left : right, n, depth + 1, sooner);
  }
  upper = std::max(search.best + search.target, search.capped);
  return true;
}

// ---------------------------------------------------------------------------
// Part C: the sides of the box.

// The smallest single-precision value at least `value`, and the largest at
// most it.
float single_above(double value) {
  auto f = static_cast<float>(value);
  if (static_cast<double>(f) < value)
    f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

float single_below(double value) {
  auto f = static_cast<float>(value);
  if (static_cast<double>(f) > value)
    f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}

// An upper bound of sum g_i w_i B_i / sum w_i B_i over [0, 1].
bool side_upper_bound(const double *g, const double *w, int n, bool rational,
                      double &upper) {
  if (!rational && n <= 3 && closed_upper_bound(g, n, upper))
    return true;
  Function whole;
  double magnitude = 0.0;
  for (int i = 0; i <= n; ++i) {
    const double weight = rational ? w[i] : 1.0;
    whole.term[i] = {rational ? g[i] * weight : g[i], weight};
    magnitude = std::max(magnitude, std::fabs(g[i]));
  }
  return searched_upper_bound(whole, n, rational, magnitude, upper);
}

struct Interval {
  float low;
  float high;
};

// One coordinate's sides: value[i] the coordinate of control point i,
// rounding[i] the call's rounding bound R_i.
bool coordinate_sides(const float *value, const double *rounding,
                      const double *w, int n, bool rational, Interval &sides) {
  bool equal = true;
  double widest = 0.0;
  for (int i = 0; i <= n; ++i) {
    equal = equal && value[i] == value[0];
    widest = std::max(widest, rounding[i]);
  }
  const auto first = static_cast<double>(value[0]);
  if (equal) {
    sides = {single_below(first - widest), single_above(first + widest)};
    return true;
  }
  double above[max_control_points];
  double beneath[max_control_points];
  for (int i = 0; i <= n; ++i) {
    above[i] = static_cast<double>(value[i]) + rounding[i];
    beneath[i] = -static_cast<double>(value[i]) + rounding[i];
  }
  double high;
  double low;
  if (!side_upper_bound(above, w, n, rational, high) ||
      !side_upper_bound(beneath, w, n, rational, low))
    return false;
  sides = {single_below(-low), single_above(high)};
  return true;
}

PyObject *box_list(const Interval &x, const Interval &y) {
  const double sides[4] = {x.low, y.low, x.high, y.high};
  quorvane::OwnedRef list(PyList_New(4));
  if (!list)
    return nullptr;
  for (Py_ssize_t k = 0; k < 4; ++k) {
    PyObject *value = PyFloat_FromDouble(sides[k]);
    if (!value)
      return nullptr;
    PyList_SET_ITEM(list.get(), k, value);
  }
  return list.release();
}

// One control point: its box and the call's point, which for the rational
// call can differ from it in the last place.
PyObject *point_box(float x, float y, const Point &called) {
  return box_list({std::min(x, called.x), std::max(x, called.x)},
                  {std::min(y, called.y), std::max(y, called.y)});
}

PyObject *polynomial_box(const BezierCurve &curve) {
  if (curve.count == 1)
    return point_box(curve.x[0], curve.y[0], curve_point(curve, 0.0f));
  const int n = static_cast<int>(curve.count - 1);
  const double magnitude = coordinate_magnitude(curve.x, curve.y, curve.count);
  double rounding[max_control_points];
  Interval x;
  Interval y;
  polynomial_call_rounding(curve.x, curve.count, magnitude, rounding);
  if (!coordinate_sides(curve.x, rounding, nullptr, n, false, x))
    return nullptr;
  polynomial_call_rounding(curve.y, curve.count, magnitude, rounding);
  if (!coordinate_sides(curve.y, rounding, nullptr, n, false, y))
    return nullptr;
  return box_list(x, y);
}

PyObject *rational_box(const RationalCurve &curve) {
  if (curve.count == 1) {
    const Point called = weights_drawn(curve) ? curve_point(curve, 0.0f)
                                              : Point{curve.x[0], curve.y[0]};
    return point_box(curve.x[0], curve.y[0], called);
  }
  const int n = static_cast<int>(curve.count - 1);
  const double magnitude = coordinate_magnitude(curve.x, curve.y, curve.count);
  Controls controls;
  double scaled[max_control_points];
  homogeneous_controls(curve.x, curve.y, curve.weight, curve.count, true,
                       controls, scaled);
  double rounding[max_control_points];
  Interval x;
  Interval y;
  rational_call_rounding(curve, curve.x, magnitude, rounding);
  if (!coordinate_sides(curve.x, rounding, scaled, n, true, x))
    return nullptr;
  rational_call_rounding(curve, curve.y, magnitude, rounding);
  if (!coordinate_sides(curve.y, rounding, scaled, n, true, y))
    return nullptr;
  return box_list(x, y);
}

} // namespace

PyObject *bezier_curve_bounds(PyObject *, PyObject *const *args,
                              Py_ssize_t nargs, PyObject *kwnames) {
  if (quorvane::refuse_keywords("bezier_curve_bounds", kwnames) ||
      !quorvane::object_count(args, nargs, 1, "O"))
    return nullptr;
  BezierCurve curve;
  if (!prepare_curve(args[0], curve))
    return nullptr;
  return polynomial_box(curve);
}

PyObject *rational_bezier_curve_bounds(PyObject *, PyObject *const *args,
                                       Py_ssize_t nargs, PyObject *kwnames) {
  if (quorvane::refuse_keywords("rational_bezier_curve_bounds", kwnames) ||
      !quorvane::object_count(args, nargs, 2, "OO"))
    return nullptr;
  RationalCurve curve;
  if (!prepare_curve(args[0], args[1], curve) || !check_weights(curve))
    return nullptr;
  return rational_box(curve);
}

} // namespace arcwright
