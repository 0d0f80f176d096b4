// Integer combinatorics in wrapping unsigned 64-bit arithmetic.
#include "combinatorics.h"

#include <cmath>

#include "curves.h"
#include "owned_ref.h"

namespace arcwright {

std::uint64_t factorial_value(std::int32_t n) {
  std::uint64_t product = 1;
  // Once the product is a multiple of 2**64 every further factor keeps it
  // zero, so even n = 2**31 - 1 stops after a few dozen multiplications.
  for (std::int64_t factor = n; factor > 1 && product != 0; --factor)
    product *= static_cast<std::uint64_t>(factor);
  return product;
}

namespace {

// n - k in signed 32-bit arithmetic that wraps instead of overflowing.
std::int32_t wrapped_difference(std::int32_t n, std::int32_t k) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) -
                                   static_cast<std::uint32_t>(k));
}

} // namespace

std::optional<std::uint64_t> combination_value(std::int32_t n, std::int32_t k) {
  const std::uint64_t numerator = factorial_value(n);
  const std::uint64_t divisor =
      factorial_value(wrapped_difference(n, k)) * factorial_value(k);
  if (divisor == 0)
    return std::nullopt;
  return numerator / divisor;
}

std::optional<float> bernstein_basis(std::int32_t i, std::int32_t n, float t) {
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

namespace {

// The divisor's factorials multiply to a multiple of 2**64: dividing would
// trap, so the call says which arguments got there instead.
PyObject *raise_wrapped_divisor(const quorvane::OwnedRef &call) {
  if (call)
    PyErr_Format(PyExc_ZeroDivisionError,
                 "%U: the factorial product of the divisor wraps to zero "
                 "modulo 2**64",
                 call.get());
  return nullptr;
}

} // namespace

PyObject *factorial(PyObject *, PyObject *args) {
  int x;
  if (!PyArg_ParseTuple(args, "i", &x))
    return nullptr;
  return PyLong_FromUnsignedLongLong(factorial_value(x));
}

PyObject *combination(PyObject *, PyObject *args) {
  int n, k;
  if (!PyArg_ParseTuple(args, "ii", &n, &k))
    return nullptr;
  const std::optional<std::uint64_t> quotient = combination_value(n, k);
  if (!quotient)
    return raise_wrapped_divisor(
        quorvane::OwnedRef(PyUnicode_FromFormat("combination(%d, %d)", n, k)));
  return PyLong_FromUnsignedLongLong(*quotient);
}

PyObject *bernstein_polynomial(PyObject *, PyObject *args) {
  int i, n;
  float t;
  if (!PyArg_ParseTuple(args, "iif", &i, &n, &t))
    return nullptr;
  const std::optional<float> value = bernstein_basis(i, n, t);
  if (!value) {
    const quorvane::OwnedRef parameter(PyFloat_FromDouble(t));
    if (!parameter)
      return nullptr;
    return raise_wrapped_divisor(quorvane::OwnedRef(PyUnicode_FromFormat(
        "bernstein_polynomial(%d, %d, %R)", i, n, parameter.get())));
  }
  return PyFloat_FromDouble(static_cast<double>(*value));
}

} // namespace arcwright
