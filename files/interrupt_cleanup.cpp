#include "files/interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "files/file_error.h"

namespace zovik::files {

namespace {

// The names a signal handler must remove. Slots are taken and given back
// with atomic exchanges, which a handler may look at safely; there are more
// than the most conversions that can run at once.
constexpr std::size_t slot_count = 1024;
std::atomic<const char*> pending[slot_count];
static_assert(std::atomic<const char*>::is_always_lock_free, "a handler may only touch lock-free atomics");

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

extern "C" void remove_pending_and_reraise(int signal_number) {
  for (auto& slot : pending) {
    const char* name = slot.load();
    if (name != nullptr) unlink(name);
  }
  // The signal stays blocked until the handler returns; then it ends the
  // program, or a crash's faulting instruction runs again and does.
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

void install_interrupt_cleanup() {
  for (int s : cleanup_signals) {
    struct sigaction previous {};
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_pending_and_reraise;
    sigemptyset(&action.sa_mask);
    // The other signals wait while one is handled.
    for (int other : cleanup_signals) sigaddset(&action.sa_mask, other);
    sigaction(s, &action, nullptr);
  }
}

pending_removal::pending_removal(const char* name) {
  for (slot_ = 0; slot_ < slot_count; ++slot_) {
    const char* empty = nullptr;
    if (pending[slot_].compare_exchange_strong(empty, name)) return;
  }
  throw file_error(file_problem::too_many_outputs, name);
}

void pending_removal::release() {
  if (held_) pending[slot_].store(nullptr);
  held_ = false;
}

}  // namespace zovik::files
