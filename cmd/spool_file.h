// Unnamed temporary files for streams that must be held whole before they
// go on: an encoded stream for a pipe (its header is known only at the
// end) and a pipe's sound for libsndfile (which seeks in it). They go in
// TMPDIR, or /tmp when it is not set, and have no name, so that nothing is
// left behind whatever ends the process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cmd/input_stream.h"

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

// A pipe's bytes in a new temporary file, read from its start: `consumed`
// (what was read of it already), then the rest of `stream`, copied in
// pieces. Throws conversion_error.
std::FILE* spool_copy(input_stream& stream, const std::vector<std::uint8_t>& consumed);

// Makes a pipe readable twice: its bytes from here on are copied to a
// temporary file, which `stream` then reads instead. A file is left as it
// is. Throws conversion_error.
void hold_whole(input_stream& stream);

}  // namespace zovik::command
