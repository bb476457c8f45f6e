// The core's outcomes as the library's status codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "codec/codec_status.h"
#include "codec/work_crew.h"
#include "zovik.h"

namespace zovik {

constexpr int api_status(codec_status status) {
  switch (status) {
    case codec_status::ok: return ZOVIK_OK;
    case codec_status::bad_wave_header: return ZOVIK_ERR_BAD_WAVE;
    case codec_status::no_memory:
    case codec_status::no_memory_cos: return ZOVIK_ERR_NO_MEMORY;
    case codec_status::header_write_failed: return ZOVIK_ERR_WRITE;
    case codec_status::header_read_failed: return ZOVIK_ERR_SHORT_HEADER;
    case codec_status::not_zk7: return ZOVIK_ERR_NOT_ZK7;
    case codec_status::window_too_large:
    case codec_status::empty_window: return ZOVIK_ERR_BAD_WINDOW;
  }
  return ZOVIK_ERR_ARGUMENT;
}

static_assert(ZOVIK_MAX_THREADS == work_crew::most_threads);

// The threads a caller's count asks for: 0 leaves it to the crew.
inline unsigned thread_count(unsigned asked) { return asked == 0 ? work_crew::automatic() : asked; }

// What a failed call leaves in the outputs it would have filled: nothing a
// caller could free or read by mistake. Each takes null for an output the
// caller did not ask for.
template <typename Pointer>
void clear_output(Pointer** pointer, std::size_t* count) {
  if (pointer) *pointer = nullptr;
  if (count) *count = 0;
}
inline void clear_output(zovik_info* info) {
  if (info) *info = {};
}

// Stores `status` where the caller asked for it, and gives it back.
inline int report_status(int* error, int status) {
  if (error) *error = status;
  return status;
}

// The status for the exception being handled: no C++ exception may reach a
// C caller, who could neither catch it nor clean up behind it. A container
// asked to outgrow what it can address has run out of memory as surely as a
// failed allocation.
inline int status_of_current_exception() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return ZOVIK_ERR_NO_MEMORY;
  } catch (const std::length_error&) {
    return ZOVIK_ERR_NO_MEMORY;
  } catch (...) {
    return ZOVIK_ERR_INTERNAL;
  }
}

// Runs the body of a C function that returns a status. When `fault` is not
// null it keeps the status of an exception, so that a handle whose state an
// exception cut short refuses further work instead of going on with it.
template <typename Body>
int guarded(Body&& body, int* fault = nullptr) noexcept {
  try {
    return body();
  } catch (...) {
    const int status = status_of_current_exception();
    if (fault) *fault = status;
    return status;
  }
}

// Runs the body of a C function that makes a handle: null, with the status
// in *error, when an exception ends it.
template <typename Body>
auto guarded_handle(int* error, Body&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    report_status(error, status_of_current_exception());
    return nullptr;
  }
}

}  // namespace zovik
