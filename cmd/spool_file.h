// Unnamed temporary files for streams that must be held whole before they
// go on: an encoded stream for a pipe (its header is known only at the
// end) and a pipe's sound for libsndfile (which seeks in it). They go in
// TMPDIR, or /tmp when it is not set, and have no name, so that nothing is
// left behind whatever ends the process.
#pragma once

#include <cstdio>
#include <string>

namespace zovik::command {

// Where the temporary files go.
std::string spool_directory();

// A new temporary file open for reading and writing. Throws
// conversion_error naming the directory and the system's reason.
std::FILE* open_spool_file();

// Throws the conversion_error for a failure with errno `error` of
// `action` on a temporary file ("write the copy of the input"), saying
// where the file was.
[[noreturn]] void fail_spooling(const std::string& action, int error);

}  // namespace zovik::command
