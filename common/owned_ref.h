// Owned references to Python objects.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace quorvane {

// Holds one strong reference and releases it when the holder goes out of
// scope, so that every early return on an error path releases exactly what
// was taken.
class OwnedRef {
public:
  OwnedRef() noexcept = default;
  // Takes over a new reference (which may be null).
  explicit OwnedRef(PyObject *steal) noexcept : object_(steal) {}
  OwnedRef(const OwnedRef &) = delete;
  OwnedRef &operator=(const OwnedRef &) = delete;
  OwnedRef(OwnedRef &&other) noexcept : object_(other.release()) {}
  OwnedRef &operator=(OwnedRef &&other) noexcept {
    reset(other.release());
    return *this;
  }
  ~OwnedRef() { Py_XDECREF(object_); }

  // Takes a strong reference of its own to a borrowed object, so that it
  // stays alive across calls that can run Python code.
  static OwnedRef borrowed(PyObject *object) noexcept {
    Py_XINCREF(object);
    return OwnedRef(object);
  }

  PyObject *get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

  // Hands the reference to the caller.
  PyObject *release() noexcept {
    PyObject *object = object_;
    object_ = nullptr;
    return object;
  }

  void reset(PyObject *steal = nullptr) noexcept {
    // Clear the slot before the release: a destructor run by the release
    // must never see a reference that is about to go.
    PyObject *old = object_;
    object_ = steal;
    Py_XDECREF(old);
  }

private:
  PyObject *object_ = nullptr;
};

} // namespace quorvane
