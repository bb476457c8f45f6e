// The libsoxr functions the command uses, from the library loaded when a
// run first resamples.
#pragma once

#include <soxr.h>

namespace zovik::command {

struct soxr_functions {
  decltype(&soxr_create) create;
  decltype(&soxr_process) process;
  decltype(&soxr_delete) destroy;
  decltype(&soxr_io_spec) io_spec;
  decltype(&soxr_quality_spec) quality_spec;
  decltype(&soxr_runtime_spec) runtime_spec;
};

// The functions, loaded on the first call (from any thread); throws a
// conversion_error when the library cannot be loaded, and tries again on
// the next call.
const soxr_functions& soxr();

}  // namespace zovik::command
