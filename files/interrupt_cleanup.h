// Clean-up on SIGINT, SIGTERM, SIGHUP and SIGPIPE, and on the signals of a
// crash (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL), which may come from a
// library no exception handler can reach: every temporary output still
// being written is removed and the program then ends by the same signal.
// The handler does nothing else, so it is safe whatever state the crash
// left memory in. Signals the caller chose to ignore stay ignored.
#pragma once

#include <cstddef>

namespace zovik::files {

void install_interrupt_cleanup();

// While an object holds a name, a signal removes the file of that name.
// The name is held before the file is created and let go after the file has
// been renamed or removed, so no moment leaves a temporary file unguarded.
class pending_removal {
 public:
  // `name` must stay valid until release() or destruction. Throws
  // file_error (too_many_outputs, about `name`) when every slot is taken.
  explicit pending_removal(const char* name);
  ~pending_removal() { release(); }
  pending_removal(const pending_removal&) = delete;
  pending_removal& operator=(const pending_removal&) = delete;
  void release();

 private:
  std::size_t slot_;
  bool held_ = true;
};

}  // namespace zovik::files
