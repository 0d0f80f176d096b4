// The Python functions over the integer combinatorics.
#include "combinatorics.h"

#include "arguments.h"
#include "basis.h"
#include "curves.h"
#include "errors.h"
#include "owned_ref.h"

namespace arcwright {

namespace {

// The divisor's factorials multiply to a multiple of 2**64: dividing would
// trap, so the call says which arguments got there instead.
PyObject *raise_wrapped_divisor(const quorvane::OwnedRef &call) {
  // An empty call means composing its text failed and left a Python error pending, so that error
  // goes out instead of the ZeroDivisionError.
  if (!call)
    return nullptr;
  return quorvane::raise_with_message(
      PyExc_ZeroDivisionError,
      quorvane::OwnedRef(PyUnicode_FromFormat(
          "%U: the factorial product of the divisor wraps to zero modulo 2**64",
          call.get())));
}

} // namespace

// Results are exact up to 20!; 21! already wraps, to 14197454024290336768, and from 66 on the
// result is 0.
PyObject *factorial(PyObject *, PyObject *const *args, Py_ssize_t nargs,
                    PyObject *kwnames) {
  if (quorvane::refuse_keywords("factorial", kwnames))
    return nullptr;
  int x;
  // A wrong argument count also lands in this branch, so that PyArg_ParseTuple raises the
  // TypeError for it.
  if (nargs != 1 || !quorvane::exact_int_argument(args[0], x)) {
    const quorvane::OwnedRef parsed = quorvane::argument_tuple(args, nargs);
    if (!parsed || !PyArg_ParseTuple(parsed.get(), "i", &x))
      return nullptr;
  }
  return PyLong_FromUnsignedLongLong(factorial_value(x));
}

PyObject *combination(PyObject *, PyObject *const *args, Py_ssize_t nargs,
                      PyObject *kwnames) {
  if (quorvane::refuse_keywords("combination", kwnames))
    return nullptr;
  int n, k;
  if (nargs != 2 || !quorvane::exact_int_argument(args[0], n) ||
      !quorvane::exact_int_argument(args[1], k)) {
    // The parser reads both arguments afresh, even when n was already accepted above.
    const quorvane::OwnedRef parsed = quorvane::argument_tuple(args, nargs);
    if (!parsed || !PyArg_ParseTuple(parsed.get(), "ii", &n, &k))
      return nullptr;
  }
  const std::optional<std::uint64_t> quotient = combination_value(n, k);
  // Tests for an empty optional, not for zero: combination(2, 5) is 2 / (1 * 120), which truncates
  // to a valid 0, while combination(67, 1) has 66! in its divisor and raises.
  if (!quotient)
    return raise_wrapped_divisor(
        quorvane::OwnedRef(PyUnicode_FromFormat("combination(%d, %d)", n, k)));
  return PyLong_FromUnsignedLongLong(*quotient);
}

PyObject *bernstein_polynomial(PyObject *, PyObject *const *args,
                               Py_ssize_t nargs, PyObject *kwnames) {
  if (quorvane::refuse_keywords("bernstein_polynomial", kwnames))
    return nullptr;
  int i, n;
  float t;
  if (nargs != 3 || !quorvane::exact_int_argument(args[0], i) ||
      !quorvane::exact_int_argument(args[1], n) ||
      !quorvane::exact_float_argument(args[2], t)) {
    const quorvane::OwnedRef parsed = quorvane::argument_tuple(args, nargs);
    if (!parsed || !PyArg_ParseTuple(parsed.get(), "iif", &i, &n, &t))
      return nullptr;
  }
  // For i = 1, n = 2, t = 0.25 this gives 0.75 * (0.25 * 2) = 0.375.
  const std::optional<float> value = bernstein_value(i, n, t);
  if (!value) {
    // PyUnicode_FromFormat has no conversion for a C double, so t is boxed for %R. The text shows
    // the single-precision value: 0.1 appears as 0.10000000149011612.
    const quorvane::OwnedRef parameter(PyFloat_FromDouble(t));
    if (!parameter)
      return nullptr;
    return raise_wrapped_divisor(quorvane::OwnedRef(PyUnicode_FromFormat(
        "bernstein_polynomial(%d, %d, %R)", i, n, parameter.get())));
  }
  return PyFloat_FromDouble(static_cast<double>(*value));
}

} // namespace arcwright
