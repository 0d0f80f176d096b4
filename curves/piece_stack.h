// The pieces a search over a curve has yet to look at, last in first out:
// records of a fixed count of doubles each (a piece's control points and
// what the search keeps with them), in the interpreter's allocator so that
// running out of memory is a MemoryError (see float_values.h).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <algorithm>
#include <cstddef>

namespace arcwright {

class PieceStack {
public:
  explicit PieceStack(std::size_t record) noexcept : record_(record) {}
  PieceStack(const PieceStack &) = delete;
  PieceStack &operator=(const PieceStack &) = delete;
  ~PieceStack() { PyMem_Free(data_); }

  // Room for a new record on top, returned for the caller to fill; null with
  // MemoryError pending.
  double *push() {
    if (size_ == capacity_ && !grow())
      return nullptr;
    return data_ + record_ * size_++;
  }

  // The top record, copied into `into` and taken off; the stack must not be
  // empty. A copy, since the next push reuses its room.
  void pop(double *into) noexcept {
    const double *top = data_ + record_ * --size_;
    std::copy(top, top + record_, into);
  }

  bool empty() const noexcept { return size_ == 0; }

private:
  bool grow() {
    const std::size_t capacity = capacity_ < 16 ? 16 : 2 * capacity_;
    if (capacity > PY_SSIZE_T_MAX / sizeof(double) / record_) {
      PyErr_NoMemory();
      return false;
    }
    void *grown = PyMem_Realloc(data_, capacity * record_ * sizeof(double));
    if (!grown) {
      PyErr_NoMemory();
      return false;
    }
    data_ = static_cast<double *>(grown);
    capacity_ = capacity;
    return true;
  }

  double *data_ = nullptr;
  std::size_t record_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

} // namespace arcwright
