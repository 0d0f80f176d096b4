// Buffer exports held for as long as they are used.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace quorvane {

// Holds one export of an object's buffer and releases it when the holder
// goes out of scope, so that every early return on an error path releases
// exactly what was requested. While held, the exporter may not resize or
// free the memory (a resizable exporter refuses with BufferError).
class HeldBuffer {
public:
  HeldBuffer() noexcept = default;
  HeldBuffer(const HeldBuffer &) = delete;
  HeldBuffer &operator=(const HeldBuffer &) = delete;
  ~HeldBuffer() { release(); }

  // Requests the export; false with the exporter's error pending.
  bool acquire(PyObject *exporter, int flags) noexcept {
    release();
    if (PyObject_GetBuffer(exporter, &view_, flags) < 0)
      return false;
    held_ = true;
    return true;
  }

  void release() noexcept {
    if (!held_)
      return;
    held_ = false;
    PyBuffer_Release(&view_);
  }

  bool held() const noexcept { return held_; }
  const Py_buffer &view() const noexcept { return view_; }

private:
  Py_buffer view_{};
  bool held_ = false;
};

} // namespace quorvane
