// The libsndfile functions the command uses, from the library loaded when
// a run first reads a format other than WAVE.
#pragma once

#include <sndfile.h>

namespace zovik::command {

struct sndfile_functions {
  decltype(&sf_open_fd) open_fd;
  decltype(&sf_readf_int) readf_int;
  decltype(&sf_readf_float) readf_float;
  decltype(&sf_seek) seek;
  decltype(&sf_error) error;
  decltype(&sf_strerror) strerror;
  decltype(&sf_close) close;
};

// The functions, loaded on the first call (from any thread); throws a
// conversion_error when the library cannot be loaded, and tries again on
// the next call.
const sndfile_functions& sndfile();

}  // namespace zovik::command
