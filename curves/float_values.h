// A growing array of single-precision values in the interpreter's
// allocator: the parameters a call converts or chooses before it builds
// anything, held without a Python object each.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace arcwright {

// In the interpreter's allocator so that running out of memory is a
// MemoryError, not the end of the process: the build has no exceptions, so a
// standard container would abort instead.
class FloatValues {
public:
  FloatValues() noexcept = default;
  FloatValues(const FloatValues &) = delete;
  FloatValues &operator=(const FloatValues &) = delete;
  ~FloatValues() { PyMem_Free(data_); }

  // False with MemoryError pending.
  bool reserve(Py_ssize_t capacity) {
    if (capacity <= capacity_)
      return true;
    if (static_cast<size_t>(capacity) > PY_SSIZE_T_MAX / sizeof(float)) {
      PyErr_NoMemory();
      return false;
    }
    void *grown =
        PyMem_Realloc(data_, static_cast<size_t>(capacity) * sizeof(float));
    if (!grown) {
      PyErr_NoMemory();
      return false;
    }
    data_ = static_cast<float *>(grown);
    capacity_ = capacity;
    return true;
  }

  bool append(float value) {
    if (size_ == capacity_ &&
        !reserve(capacity_ < 64 ? 64 : capacity_ + capacity_ / 2))
      return false;
    data_[size_++] = value;
    return true;
  }

  Py_ssize_t size() const noexcept { return size_; }
  float operator[](Py_ssize_t index) const noexcept { return data_[index]; }

private:
  float *data_ = nullptr;
  Py_ssize_t size_ = 0;
  Py_ssize_t capacity_ = 0;
};

} // namespace arcwright
