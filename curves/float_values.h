// A growing array of values in the interpreter's allocator: the parameters
// (single precision) or lengths (double) a call converts or chooses before it
// builds anything, held without a Python object each.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace arcwright {

// In the interpreter's allocator so that running out of memory is a
// MemoryError, not the end of the process: the build has no exceptions, so a
// standard container would abort instead.
template <typename Value> class GrowingValues {
public:
  GrowingValues() noexcept = default;
  GrowingValues(const GrowingValues &) = delete;
  GrowingValues &operator=(const GrowingValues &) = delete;
  ~GrowingValues() { PyMem_Free(data_); }

  // False with MemoryError pending.
  bool reserve(Py_ssize_t capacity) {
    if (capacity <= capacity_)
      return true;
    if (static_cast<size_t>(capacity) > PY_SSIZE_T_MAX / sizeof(Value)) {
      PyErr_NoMemory();
      return false;
    }
    void *grown =
        PyMem_Realloc(data_, static_cast<size_t>(capacity) * sizeof(Value));
    if (!grown) {
      PyErr_NoMemory();
      return false;
    }
    data_ = static_cast<Value *>(grown);
    capacity_ = capacity;
    return true;
  }

  bool append(Value value) {
    if (size_ == capacity_ &&
        !reserve(capacity_ < 64 ? 64 : capacity_ + capacity_ / 2))
      return false;
    data_[size_++] = value;
    return true;
  }

  Py_ssize_t size() const noexcept { return size_; }
  Value operator[](Py_ssize_t index) const noexcept { return data_[index]; }
  // The values in place, for reordering them.
  Value *data() noexcept { return data_; }

private:
  Value *data_ = nullptr;
  Py_ssize_t size_ = 0;
  Py_ssize_t capacity_ = 0;
};

using FloatValues = GrowingValues<float>;
using DoubleValues = GrowingValues<double>;

} // namespace arcwright
