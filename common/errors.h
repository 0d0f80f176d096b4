// Raising an error with a composed message.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "owned_ref.h"

namespace quorvane {

// Raises `type` with `message`, composed by the caller with
// PyUnicode_FromFormat, and returns null; a message that could not be
// composed leaves its MemoryError pending. PyErr_Format would instead raise
// `type` without a value and drop the MemoryError, up to CPython 3.11.
inline PyObject *raise_with_message(PyObject *type, const OwnedRef &message) {
  if (message)
    PyErr_SetObject(type, message.get());
  return nullptr;
}

} // namespace quorvane
