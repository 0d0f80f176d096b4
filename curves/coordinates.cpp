// Reading control points and converting their coordinates.
#include "coordinates.h"

#include "curves.h"

namespace arcwright {

namespace {

// The integer that CPython 3.8 converts a non-int number into: through
// __index__ when the type has it, otherwise through __int__ with the
// deprecation warning that 3.8 gives there. From 3.10 on the interpreter
// refuses floats here, so this keeps the 3.8 behaviour in our own hands.
OwnedRef integer_from_index_or_int(PyObject *item) {
  PyTypeObject *type = Py_TYPE(item);
  PyNumberMethods *number = type->tp_as_number;
  if (!number || (!number->nb_index && !number->nb_int)) {
    PyErr_Format(PyExc_TypeError, "an integer is required (got type %.200s)",
                 type->tp_name);
    return OwnedRef();
  }
  const bool by_index = number->nb_index != nullptr;
  OwnedRef result(by_index ? number->nb_index(item) : number->nb_int(item));
  if (!result)
    return result;
  PyTypeObject *result_type = Py_TYPE(result.get());
  if (!PyLong_Check(result.get())) {
    PyErr_Format(PyExc_TypeError, "%s returned non-int (type %.200s)",
                 by_index ? "__index__" : "__int__", result_type->tp_name);
    return OwnedRef();
  }
  if (!PyLong_CheckExact(result.get())) {
    if (PyErr_WarnFormat(
            PyExc_DeprecationWarning, 1,
            "%s returned non-int (type %.200s).  The ability to return an "
            "instance of a strict subclass of int is deprecated, and may be "
            "removed in a future version of Python.",
            by_index ? "__index__" : "__int__", result_type->tp_name))
      return OwnedRef();
    if (by_index)
      return result;
  }
  if (!by_index &&
      PyErr_WarnFormat(PyExc_DeprecationWarning, 1,
                       "an integer is required (got type %.200s).  Implicit "
                       "conversion to integers using __int__ is deprecated, "
                       "and may be removed in a future version of Python.",
                       type->tp_name))
    return OwnedRef();
  return result;
}

} // namespace

bool non_int_coordinate_value(PyObject *item, float &value) {
  const OwnedRef integer = integer_from_index_or_int(item);
  return integer && coordinate_value(integer.get(), value);
}

namespace {

OwnedRef coordinate_text(const OwnedRef &item) {
  if (!item)
    return OwnedRef(PyUnicode_FromString("<NULL>"));
  return OwnedRef(PyObject_Repr(item.get()));
}

} // namespace

CoordinateTexts coordinate_texts(const OwnedRef &x, const OwnedRef &y) {
  CoordinateTexts texts{coordinate_text(x), OwnedRef()};
  if (texts.x) {
    texts.y = coordinate_text(y);
    if (!texts.y)
      texts.x.reset();
  }
  return texts;
}

namespace {

// The message could not be composed: raise the module's error without a
// value and keep the reason as its context instead of losing it.
PyObject *raise_curve_error_without_message() {
  PyObject *reason_type, *reason, *reason_traceback;
  PyErr_Fetch(&reason_type, &reason, &reason_traceback);
  PyErr_NormalizeException(&reason_type, &reason, &reason_traceback);
  if (reason && reason_traceback)
    PyException_SetTraceback(reason, reason_traceback);
  Py_XDECREF(reason_type);
  Py_XDECREF(reason_traceback);

  PyErr_SetNone(curve_error);
  if (!reason)
    return nullptr;
  PyObject *type, *error, *traceback;
  PyErr_Fetch(&type, &error, &traceback);
  PyErr_NormalizeException(&type, &error, &traceback);
  if (error)
    PyException_SetContext(error, reason); // takes over `reason`
  else
    Py_DECREF(reason);
  PyErr_Restore(type, error, traceback);
  return nullptr;
}

} // namespace

PyObject *raise_curve_error(OwnedRef message) {
  if (!message)
    return raise_curve_error_without_message();
  PyErr_SetObject(curve_error, message.get());
  return nullptr;
}

PyObject *raise_curve_error(const char *format, PyObject *shown,
                            Py_ssize_t index) {
  const OwnedRef held = OwnedRef::borrowed(shown);
  return raise_curve_error(
      OwnedRef(PyUnicode_FromFormat(format, held.get(), index)));
}

PyObject *raise_point_not_a_list(Py_ssize_t index, PyObject *point) {
  return raise_curve_error(
      "\n\nGraphicsError: each element of control_points must be a list in "
      "the form [x, y], not %R at index %zd",
      point, index);
}

PyObject *raise_curve_error(const char *message) {
  // Not PyErr_SetString: up to CPython 3.11 it raises the class without a
  // value and drops the MemoryError when the text cannot be made.
  return raise_curve_error(OwnedRef(PyUnicode_FromString(message)));
}

} // namespace arcwright
