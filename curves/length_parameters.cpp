// The parameters at given lengths along a curve.
//
// What is guaranteed. For each length l_k, 0 <= l_k <= the length L^ that
// the length function returns for the same curve and tolerance, a single-
// precision t_k in [0, 1] such that the exact curve's length from 0 to t_k
// is within the tolerance of l_k; l = 0 gives 0.0; l_j <= l_k gives t_j <=
// t_k.
//
// Why it holds, on top of the length's argument (length.cpp, items 1 to 7)
// and its notation: the lengths are answered in increasing order as the
// length's walk accepts the pieces that they end in, with the same pieces
// and estimates, so L^ itself is the last piece's cumulative estimate.
//  P1. What is known at a piece's ends. Before piece j the walk has the
//      cumulative estimate c_j, a sum of at most 2**20 estimates, and E_j,
//      the sum of their error bounds: |L(0, t_j) - c_j| <= E_j (1 + 2**-30)
//      + 2**-32 c_j, the sums' rounding being at most (1 + u)**(2**20) - 1
//      < 2**-32.9 of them.
//  P2. The model of a polynomial piece (or part of one) whose speed is
//      bounded away from zero (item 4). p4 is the quartic through the speeds
//      at Boole's nodes, and h int_0^v p4 the model of L(a, a + h v). As
//      |f - p4*| <= |omega| c_5 (p4* through the exact values f, c_5 >= sup
//      |f^(5)| / 5!), the model of the exact speeds is within h c_5
//      int_0^1 |omega| = h c_5 19/12288 of h int_0^v f. The speeds' own
//      errors (62uV each) move it by at most 62uVh (max_v sum_k |int_0^v
//      l_k| = 1, at v = 1, l_k the Lagrange basis); its coefficients, sums
//      of the speeds times the rounded integrals of the l_k (whose
//      magnitudes add up to 213), and Horner's evaluation on [0, 1], by at
//      most 17u 213 Vh; with the chain's 1650uVh (item 2) all are within
//      2**-36 Vh. So L(a, a + h v) is within beta = h (c_5 19/12288 (1 +
//      2**-40) + 2**-36 V) of the model. A part of 2**-k of a piece takes
//      the piece's bounds times 2**-6k (the model's) and 2**-7k (the
//      quadrature's): they hold for the exact split of the computed piece,
//      whose differences of order i are 2**-ik times convex combinations of
//      the piece's and whose projections on e are no smaller, and the
//      computed part differs from that split by the chain, within the
//      slack. The answer from the model is the float nearest its root (by
//      safeguarded Newton), or the next one toward l, where |model(t) - l| +
//      the error bound at the part's start + beta <= tol (1 - 2**-20): the
//      check's own rounding is below 2**-45 M <= 2**-25 tol.
//  P3. The search, for what the model does not answer. A part [a, b] has
//      brackets of L(0, a) and L(0, b) (an estimate and a bound of its
//      error each) and an upper bound U of L(a, b), and l lies above the
//      first estimate and at most at the second. Then t = a errs by at most
//      l - est(a) + err(a), and t = b by at most the larger of min(est(b) +
//      err(b), est(a) + err(a) + U) - l and l - est(b) + err(b); the
//      smaller is taken where it is within tol (1 - 2**-20). Else the part
//      is halved (where its middle is a single-precision value): the left
//      half's measure gives the middle's bracket, and the search goes on in
//      the half whose estimates hold l, which keeps the invariant. The
//      halves taken on the left along the way are disjoint parts of piece
//      j, whose error bounds add up to no more than the piece's: chords
//      only grow and polygons only shrink as a curve is subdivided, and the
//      quadrature bounds scaled from the piece's add up to at most sum
//      2**-7k of it (P2). A piece whose model errs by more than a quarter
//      of the tolerance is first divided into up to 2**6 parts, each with
//      its own model, their brackets chained from the piece's start alike.
//  P4. Never refused for the polynomial curve from tol = 2**-14.5 M on.
//      Parts of depth 24 or less can be halved; one of depth 24 has U <=
//      2**-24 V (1 + 2**-40) + 2**-40 V 2**-24 <= 2**-18.2 M <= 2**-3.7 tol;
//      the error bounds on the way are at most E_{j+1} plus the roundings of
//      P1 and P3, below tau + 2**-11 tol < 0.485 tol; so at depth 24 t = b
//      errs by at most 0.485 tol + 0.077 tol, within the limit. Near t = 1
//      the parameters are 2**-24 apart, so for the rational curve, whose
//      speed is bounded only by its weights, a part there may still be too
//      long: then the call is refused.
//  P5. Order. Each t_k is proved by P2 or P3. The lengths are answered in
//      increasing order (ties by index) and each is given the largest
//      parameter found so far: if t' >= t_k was found for l' <= l_k, then
//      L(0, t') >= L(0, t_k) >= l_k - tol and L(0, t') <= l' + tol <= l_k +
//      tol, so t' answers l_k too. Equal lengths get equal parameters.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "arguments.h"
#include "curves.h"
#include "errors.h"
#include "float_values.h"
#include "held_buffer.h"
#include "length.h"
#include "parameters.h"
#include "tolerance_arguments.h"

namespace arcwright {

namespace {

using Indices = GrowingValues<Py_ssize_t>;

constexpr double unit_roundoff = 0x1p-53;
// A check passes within tolerance (1 - 2**-20), which leaves room for the
// rounding of the check itself (items P2 and P3).
constexpr double check_share = 1.0 - 0x1p-20;
// The error bound of a cumulative estimate grows by its summation's
// rounding: 2**-30 of itself and 2**-32 of the estimate (item P1).
constexpr double error_inflation = 1.0 + 0x1p-30;
constexpr double sum_rounding = 0x1p-32;
// A sum of two error bounds, rounded up (item P3).
constexpr double sum_inflation = 1.0 + 0x1p-50;
// The model's rounding allowance per unit of parameter, over V (item P2).
constexpr double model_slack_share = 0x1p-36;
constexpr int newton_steps = 16;
// A piece is divided for the inverse into at most 2**6 parts.
constexpr int max_part_levels = 6;

// The integrals from 0 to v of the Lagrange basis of the nodes 0, 1/4, 1/2,
// 3/4, 1, as coefficients of v, v**2, ..., v**5 (item P2).
constexpr double lagrange_integrals[boole_nodes][boole_nodes] = {
    {1.0, -25.0 / 6.0, 70.0 / 9.0, -20.0 / 3.0, 32.0 / 15.0},
    {0.0, 8.0, -208.0 / 9.0, 24.0, -128.0 / 15.0},
    {0.0, -6.0, 76.0 / 3.0, -32.0, 64.0 / 5.0},
    {0.0, 8.0 / 3.0, -112.0 / 9.0, 56.0 / 3.0, -128.0 / 15.0},
    {0.0, -1.0 / 2.0, 22.0 / 9.0, -4.0, 32.0 / 15.0}};

PyObject *raise_length_error(const char *format, double value,
                             Py_ssize_t index) {
  const OwnedRef shown(PyFloat_FromDouble(value));
  if (!shown)
    return nullptr;
  return quorvane::raise_with_message(
      PyExc_ValueError,
      OwnedRef(PyUnicode_FromFormat(format, shown.get(), index)));
}

PyObject *raise_length_error(const char *format, double first, double second,
                             Py_ssize_t index) {
  const OwnedRef shown(PyFloat_FromDouble(first));
  const OwnedRef other(PyFloat_FromDouble(second));
  if (!shown || !other)
    return nullptr;
  return quorvane::raise_with_message(
      PyExc_ValueError,
      OwnedRef(PyUnicode_FromFormat(format, shown.get(), index, other.get())));
}

// ---- Reading the lengths ----

// The length as float() converts it, never narrowed.
bool length_value(PyObject *item, double &value) {
  if (PyFloat_CheckExact(item)) {
    value = PyFloat_AS_DOUBLE(item);
    return true;
  }
  value = PyFloat_AsDouble(item);
  return !(value == -1.0 && PyErr_Occurred());
}

bool lengths_of_iterable(PyObject *lengths, DoubleValues &values) {
  const OwnedRef iterator(PyObject_GetIter(lengths));
  if (!iterator)
    return false;
  for (;;) {
    // Held while its conversion runs, which may be Python code.
    const OwnedRef item(PyIter_Next(iterator.get()));
    if (!item)
      return !PyErr_Occurred();
    double value;
    if (!length_value(item.get(), value) || !values.append(value))
      return false;
  }
}

// Every length, as the sampling functions read their parameters but in
// double: a one-dimensional buffer of C doubles or floats directly, anything
// else iterated.
bool read_lengths(PyObject *lengths, DoubleValues &values) {
  if (PyObject_CheckBuffer(lengths)) {
    quorvane::HeldBuffer buffer;
    if (buffer.acquire(lengths, PyBUF_FULL_RO)) {
      const Py_buffer &view = buffer.view();
      const BufferItems items = buffer_items(view);
      if (items != BufferItems::other) {
        if (!values.reserve(view.shape[0]))
          return false;
        for (Py_ssize_t k = 0; k < view.shape[0]; ++k)
          values.append(buffer_value(view, items, k));
        return true;
      }
    } else if (PyErr_ExceptionMatches(PyExc_BufferError)) {
      // An exporter that cannot describe itself so: iterate it instead.
      PyErr_Clear();
    } else {
      return false;
    }
  }
  return lengths_of_iterable(lengths, values);
}

bool check_lengths(const DoubleValues &values) {
  for (Py_ssize_t k = 0; k < values.size(); ++k)
    if (!(values[k] >= 0.0 && values[k] < infinity)) {
      raise_length_error("lengths must be finite and not negative, not %R at "
                         "index %zd",
                         values[k], k);
      return false;
    }
  return true;
}

// The indices of the lengths in increasing order (ties by index).
bool sorted_order(const DoubleValues &values, Indices &order) {
  const Py_ssize_t count = values.size();
  if (!order.reserve(count))
    return false;
  bool increasing = true;
  for (Py_ssize_t k = 0; k < count; ++k) {
    order.append(k);
    increasing = increasing && (k == 0 || values[k - 1] <= values[k]);
  }
  if (!increasing)
    std::sort(order.data(), order.data() + count,
              [&values](Py_ssize_t i, Py_ssize_t j) {
                return values[i] < values[j] ||
                       (values[i] == values[j] && i < j);
              });
  return true;
}

// ---- Inside an accepted piece ----

// What is known of the exact length from 0 to a parameter: within `error`
// of `estimate`.
struct Cumulative {
  double estimate;
  double error;
};

// The error bound of a cumulative estimate from the walk, its summation's
// rounding included.
Cumulative walked(double estimate, double error) {
  return {estimate, error * error_inflation + estimate * sum_rounding};
}

// The cumulative estimate after a part, from the one before it.
Cumulative after_part(const Cumulative &start, const PieceMeasure &part) {
  const double estimate = start.estimate + part.estimate;
  return {estimate,
          (start.error + part.error + estimate * 0x1p-52) * sum_inflation};
}

// A part of an accepted piece (the piece itself, or a part of a dyadic
// subdivision of it): [a, b] with what is known of the length up to each
// end, and an upper bound of its own length.
struct Part {
  float a;
  float b;
  int depth;
  Cumulative start;
  Cumulative end;
  double upper;
};

// The polynomial part's model of item P2: the cumulative estimate at its
// start plus h times the integral of the quartic through the speeds at
// Boole's nodes, sum a_k v**k.
struct LengthModel {
  double coefficient[boole_nodes];
  double h;
  float a;
  float b;
  Cumulative start;
  double error;
  // The model's value at v = 1.
  double whole;
};

double model_value(const LengthModel &model, double v) {
  double value = 0.0;
  for (int k = boole_nodes - 1; k >= 0; --k)
    value = (value + model.coefficient[k]) * v;
  return value;
}

// The model's value sum a_k v**(k + 1) = v q(v) and its slope q(v) + v
// q'(v), by one Horner pass for q and q'.
struct ModelPoint {
  double value;
  double slope;
};

ModelPoint model_point(const LengthModel &model, double v) {
  double q = 0.0;
  double dq = 0.0;
  for (int k = boole_nodes - 1; k >= 0; --k) {
    dq = dq * v + q;
    q = q * v + model.coefficient[k];
  }
  return {q * v, q + v * dq};
}

LengthModel length_model(const Measuring<false> &measuring, const Part &part,
                         const SpeedModel &speeds) {
  LengthModel model;
  for (int k = 0; k < boole_nodes; ++k) {
    double sum = 0.0;
    for (int i = 0; i < boole_nodes; ++i)
      sum = sum + speeds.speed[i] * lagrange_integrals[i][k];
    model.coefficient[k] = sum;
  }
  model.h = std::ldexp(1.0, -part.depth);
  model.a = part.a;
  model.b = part.b;
  model.start = part.start;
  model.error = speeds.model_error +
                model.h * (model_slack_share * measuring.speed_bound);
  model.whole = model_value(model, 1.0);
  return model;
}

// The model's cumulative estimate at t.
double model_estimate(const LengthModel &model, float t) {
  const double v =
      (static_cast<double>(t) - static_cast<double>(model.a)) / model.h;
  return model.start.estimate + model.h * model_value(model, v);
}

// The error bound of t as the answer for `length` by the model.
double model_check(const LengthModel &model, double length, float t) {
  return std::fabs(model_estimate(model, t) - length) + model.start.error +
         model.error;
}

// Safeguarded Newton on the model for v with h model_value(v) = target,
// from the series' inversion to second order.
double model_root(const LengthModel &model, double target) {
  const double goal = target / model.h;
  if (!(goal < model.whole))
    return 1.0;
  if (!(goal > 0.0))
    return 0.0;
  double low = 0.0;
  double high = 1.0;
  const double first = model.coefficient[0];
  double v =
      first > 0.0
          ? goal / first * (1.0 - model.coefficient[1] * goal / (first * first))
          : goal / model.whole;
  if (!(v > 0.0 && v < 1.0))
    v = goal / model.whole;
  for (int step = 0; step < newton_steps; ++step) {
    const ModelPoint at = model_point(model, v);
    const double miss = at.value - goal;
    if (miss == 0.0)
      break;
    if (miss < 0.0)
      low = v;
    else
      high = v;
    double next = at.slope > 0.0 ? v - miss / at.slope : 0.5 * (low + high);
    if (!(next > low && next < high))
      next = 0.5 * (low + high);
    // Far finer than the single-precision parameter it becomes.
    const bool settled = std::fabs(next - v) * model.h <= 0x1p-36;
    v = next;
    if (settled)
      break;
  }
  return v;
}

// t from the model where its check passes: at the float nearest the
// model's root, or the next one toward the length.
bool model_parameter(const LengthModel &model, double length, double limit,
                     float &t) {
  const double v = model_root(model, length - model.start.estimate);
  float guess = static_cast<float>(static_cast<double>(model.a) + model.h * v);
  guess = std::min(std::max(guess, model.a), model.b);
  if (model_check(model, length, guess) <= limit) {
    t = guess;
    return true;
  }
  const float other = model_estimate(model, guess) < length
                          ? std::nextafter(guess, 2.0f)
                          : std::nextafter(guess, -1.0f);
  if (other < model.a || other > model.b ||
      !(model_check(model, length, other) <= limit))
    return false;
  t = other;
  return true;
}

// Item P3: t = a or t = b, whichever bound is the smaller, where it is
// within the limit.
bool part_parameter(const Part &part, double length, double limit, float &t) {
  const double at_a = length - part.start.estimate + part.start.error;
  const double above =
      std::min(part.end.estimate + part.end.error,
               part.start.estimate + part.start.error + part.upper);
  const double at_b =
      std::max(above - length, length - part.end.estimate + part.end.error);
  if (!(std::min(at_a, at_b) <= limit))
    return false;
  t = at_a <= at_b ? part.a : part.b;
  return true;
}

// The measures of the two halves of a part: the left one's whole, the right
// one's upper bound.
struct Halves {
  PieceMeasure left;
  double right_upper;
};

Halves measure_halves(const Measuring<false> &measuring, const Controls &left,
                      const Controls &right, int depth,
                      const SpeedModel &whole) {
  const double h = std::ldexp(1.0, -depth);
  return {measure_part(measuring, left, h, whole, nullptr),
          piece_upper(measuring, right, h)};
}

Halves measure_halves(const Measuring<true> &measuring, const Controls &left,
                      const Controls &right, int depth, const SpeedModel &) {
  return {measure_piece(measuring, left, depth),
          measure_piece(measuring, right, depth).upper};
}

// Item P3: halving the part that holds the length until one of its ends is
// an answer; false where a part 2**-24 long still is not.
template <bool rational>
bool search_parameter(const Measuring<rational> &measuring,
                      const Controls &controls, Part part,
                      const SpeedModel &whole, double length, double limit,
                      float &t) {
  Controls store[3];
  Controls *current = &store[0];
  Controls *left = &store[1];
  Controls *right = &store[2];
  copy_controls<rational>(controls, measuring.degree, *current);
  for (;;) {
    if (part_parameter(part, length, limit, t))
      return true;
    if (!halvable(part.a, part.depth))
      return false;
    split<rational>(*current, measuring.degree, 0.5, 0.5, *left, *right);
    const int depth = part.depth + 1;
    const Halves halves =
        measure_halves(measuring, *left, *right, depth, whole);
    const Cumulative middle = after_part(part.start, halves.left);
    const auto middle_t = static_cast<float>(static_cast<double>(part.a) +
                                             std::ldexp(1.0, -depth));
    if (length <= middle.estimate) {
      part = {part.a, middle_t, depth, part.start, middle, halves.left.upper};
      std::swap(current, left);
    } else {
      part = {middle_t, part.b, depth, middle, part.end, halves.right_upper};
      std::swap(current, right);
    }
  }
}

// The parts of a dyadic subdivision of a piece, `levels` deeper, from left
// to right.
template <bool rational> class PartWalk {
public:
  PartWalk(const Measuring<rational> &measuring, const Controls &controls,
           float a, int depth, int levels)
      : measuring_(measuring), a_(a), depth_(depth), last_(depth + levels) {
    copy_controls<rational>(controls, measuring.degree, *current_);
  }

  // The next part's control points, start and depth.
  const Controls &next(float &a, int &depth) {
    while (depth_ < last_) {
      split<rational>(*current_, measuring_.degree, 0.5, 0.5, *left_,
                      waiting_[top_]);
      ++depth_;
      waiting_start_[top_] = static_cast<float>(static_cast<double>(a_) +
                                                std::ldexp(1.0, -depth_));
      waiting_depth_[top_] = depth_;
      ++top_;
      std::swap(current_, left_);
    }
    a = a_;
    depth = depth_;
    std::swap(current_, left_);
    if (top_ > 0) {
      --top_;
      copy_controls<rational>(waiting_[top_], measuring_.degree, *current_);
      a_ = waiting_start_[top_];
      depth_ = waiting_depth_[top_];
    }
    return *left_;
  }

private:
  const Measuring<rational> &measuring_;
  Controls waiting_[max_part_levels];
  float waiting_start_[max_part_levels];
  int waiting_depth_[max_part_levels];
  int top_ = 0;
  Controls store_[2];
  Controls *current_ = &store_[0];
  Controls *left_ = &store_[1];
  float a_;
  int depth_;
  int last_;
};

// Whether the parts of depth `depth` of a piece that ends at b all have
// single-precision ends: the last one's start is the finest of them.
bool parts_representable(float b, int depth) {
  if (depth > max_length_depth)
    return false;
  const double start = static_cast<double>(b) - std::ldexp(1.0, -depth);
  return static_cast<double>(static_cast<float>(start)) == start;
}

// ---- The sweep ----

// Hands each accepted piece the lengths that end in it, in increasing
// order, and keeps the parameters found, in that order.
template <bool rational> class LengthSweep final : public PieceVisitor {
public:
  LengthSweep(const Measuring<rational> &measuring, const DoubleValues &values,
              const Indices &order, FloatValues &found)
      : measuring_(measuring), values_(values), order_(order), found_(found),
        limit_(measuring.tolerance * check_share) {}

  // The zero lengths, which come first: t = 0.
  bool start() {
    while (waiting() && next_length() == 0.0) {
      if (!found_.append(0.0f))
        return false;
      ++next_;
    }
    return true;
  }

  bool accept(const AcceptedPiece &piece) override {
    if (unresolved_ >= 0 || !waiting() || next_length() > piece.after)
      return true;
    const Part whole{piece.a,
                     piece.b,
                     piece.depth,
                     walked(piece.before, piece.before_error),
                     walked(piece.after, piece.after_error),
                     piece.measure.upper};
    SpeedModel speeds;
    if constexpr (!rational) {
      speeds = *piece.model;
      if (!speeds.bounded)
        speed_model(measuring_, *piece.controls, std::ldexp(1.0, -piece.depth),
                    speeds);
      if (speeds.bounded) {
        const LengthModel model = length_model(measuring_, whole, speeds);
        const int levels = part_levels(model, piece.b, piece.depth);
        if (levels > 0)
          return answer_in_parts(piece, whole, speeds, levels);
        return answer(*piece.controls, whole, &model, speeds, piece.after);
      }
    }
    return answer(*piece.controls, whole, nullptr, speeds, piece.after);
  }

  // How many lengths were answered, in increasing order; and the position
  // in that order of the first that could not be, or -1.
  Py_ssize_t answered() const { return next_; }
  Py_ssize_t unresolved() const { return unresolved_; }

private:
  bool waiting() const { return next_ < values_.size(); }
  double next_length() const { return values_[order_[next_]]; }

  // How many levels to subdivide a piece by for the inverse, so that each
  // part's model error is about a quarter of the limit: it falls as the
  // sixth power of the part's length.
  int part_levels(const LengthModel &model, float piece_b, int depth) const {
    const double target = 0.25 * limit_;
    int levels = 0;
    double error = model.error;
    while (error > target && levels < max_part_levels &&
           parts_representable(piece_b, depth + levels + 1)) {
      error = error * 0x1p-6;
      ++levels;
    }
    return levels;
  }

  // The lengths up to `last` in the part: by the model where it has one and
  // its check passes, else by the search.
  bool answer(const Controls &controls, const Part &part,
              const LengthModel *model, const SpeedModel &whole, double last) {
    while (waiting() && next_length() <= last) {
      const double length = next_length();
      float t;
      bool solved = model && model_parameter(*model, length, limit_, t);
      if (!solved)
        solved = search_parameter<rational>(measuring_, controls, part, whole,
                                            length, limit_, t);
      if (!solved) {
        unresolved_ = next_;
        return true;
      }
      if (!found_.append(t))
        return false;
      ++next_;
    }
    return true;
  }

  // The piece's lengths by the models of its parts, `levels` deeper.
  bool answer_in_parts(const AcceptedPiece &piece, const Part &whole,
                       const SpeedModel &speeds, int levels) {
    PartWalk<rational> parts(measuring_, *piece.controls, piece.a, piece.depth,
                             levels);
    const int count = 1 << levels;
    Cumulative start = whole.start;
    for (int k = 0; k < count && waiting() && unresolved_ < 0; ++k) {
      float a;
      int depth;
      const Controls &controls = parts.next(a, depth);
      const double h = std::ldexp(1.0, -depth);
      SpeedModel own;
      const PieceMeasure measure =
          measure_part(measuring_, controls, h, speeds, &own);
      const bool last = k == count - 1;
      const Cumulative end = last ? whole.end : after_part(start, measure);
      const Part part{a,     static_cast<float>(static_cast<double>(a) + h),
                      depth, start,
                      end,   measure.upper};
      const LengthModel model = length_model(measuring_, part, own);
      if (!answer(controls, part, &model, speeds,
                  last ? piece.after : end.estimate))
        return false;
      start = end;
    }
    return true;
  }

  const Measuring<rational> &measuring_;
  const DoubleValues &values_;
  const Indices &order_;
  FloatValues &found_;
  const double limit_;
  Py_ssize_t next_ = 0;
  Py_ssize_t unresolved_ = -1;
};

// The list of the parameters found, in the lengths' own order, each the
// largest found for a length up to its own (item P5).
PyObject *parameter_list(const Indices &order, const FloatValues &found) {
  const Py_ssize_t count = found.size();
  OwnedRef result(PyList_New(count));
  if (!result)
    return nullptr;
  float largest = 0.0f;
  for (Py_ssize_t k = 0; k < count; ++k) {
    largest = std::max(largest, found[k]);
    PyObject *t = PyFloat_FromDouble(static_cast<double>(largest));
    if (!t)
      return nullptr;
    PyList_SET_ITEM(result.get(), order[k], t);
  }
  return result.release();
}

template <typename Curve>
PyObject *length_parameters(const Curve &curve, PyObject *lengths,
                            double tolerance) {
  constexpr bool rational = std::is_same<Curve, RationalCurve>::value;
  Measuring<rational> measuring;
  if (!prepare_measuring(curve, tolerance, measuring))
    return nullptr;
  DoubleValues values;
  if (!read_lengths(lengths, values) || !check_lengths(values))
    return nullptr;
  if (values.size() == 0)
    return PyList_New(0);
  Indices order;
  FloatValues found;
  if (!sorted_order(values, order) || !found.reserve(values.size()))
    return nullptr;
  LengthSweep<rational> sweep(measuring, values, order, found);
  double length;
  if (!sweep.start() || !walk_pieces(measuring, &sweep, length))
    return nullptr;
  // The lengths beyond the curve's come before the ones that could not be
  // resolved.
  if (length < values[order[values.size() - 1]]) {
    for (Py_ssize_t k = 0; k < values.size(); ++k)
      if (values[k] > length) {
        raise_length_error("length %R at index %zd is beyond the curve's "
                           "length %R",
                           values[k], length, k);
        return nullptr;
      }
  }
  if (sweep.unresolved() >= 0) {
    const Py_ssize_t index = order[sweep.unresolved()];
    const OwnedRef shown(PyFloat_FromDouble(tolerance));
    const OwnedRef value(PyFloat_FromDouble(values[index]));
    if (!shown || !value)
      return nullptr;
    return quorvane::raise_with_message(
        PyExc_ValueError,
        OwnedRef(PyUnicode_FromFormat(
            "tolerance %R is finer than single-precision parameters can "
            "resolve on this curve near length %R at index %zd",
            shown.get(), value.get(), index)));
  }
  return parameter_list(order, found);
}

// `name(control_points, lengths, tolerance)` and `name(control_points,
// weights, lengths, tolerance)`: keywords refused, the count and the
// tolerance as the parser's "d" takes them, the control points (and weights)
// as one call of the curve function takes them, then the tolerance's own
// check and, for the rational curve, the weights'.
template <typename Curve>
bool curve_lengths_and_tolerance(const char *name, PyObject *const *args,
                                 Py_ssize_t nargs, PyObject *kwnames,
                                 Curve &curve, PyObject *&lengths,
                                 double &tolerance) {
  constexpr bool rational = std::is_same<Curve, RationalCurve>::value;
  constexpr Py_ssize_t count = rational ? 4 : 3;
  if (quorvane::refuse_keywords(name, kwnames))
    return false;
  PyObject *points;
  PyObject *weights = nullptr;
  if (nargs == count && PyFloat_CheckExact(args[count - 1])) {
    points = args[0];
    if (rational)
      weights = args[1];
    lengths = args[count - 2];
    tolerance = PyFloat_AS_DOUBLE(args[count - 1]);
  } else {
    const OwnedRef parsed = quorvane::argument_tuple(args, nargs);
    if (!parsed)
      return false;
    const bool parsed_well =
        rational ? PyArg_ParseTuple(parsed.get(), "OOOd", &points, &weights,
                                    &lengths, &tolerance)
                 : PyArg_ParseTuple(parsed.get(), "OOd", &points, &lengths,
                                    &tolerance);
    if (!parsed_well)
      return false;
  }
  if constexpr (rational)
    return prepare_curve(points, weights, curve) &&
           check_tolerance(tolerance) && check_weights(curve);
  else
    return prepare_curve(points, curve) && check_tolerance(tolerance);
}

} // namespace

PyObject *bezier_curve_length_parameters(PyObject *, PyObject *const *args,
                                         Py_ssize_t nargs, PyObject *kwnames) {
  BezierCurve curve;
  PyObject *lengths;
  double tolerance;
  if (!curve_lengths_and_tolerance("bezier_curve_length_parameters", args,
                                   nargs, kwnames, curve, lengths, tolerance))
    return nullptr;
  return length_parameters(curve, lengths, tolerance);
}

PyObject *rational_bezier_curve_length_parameters(PyObject *,
                                                  PyObject *const *args,
                                                  Py_ssize_t nargs,
                                                  PyObject *kwnames) {
  RationalCurve curve;
  PyObject *lengths;
  double tolerance;
  if (!curve_lengths_and_tolerance("rational_bezier_curve_length_parameters",
                                   args, nargs, kwnames, curve, lengths,
                                   tolerance))
    return nullptr;
  return length_parameters(curve, lengths, tolerance);
}

} // namespace arcwright
