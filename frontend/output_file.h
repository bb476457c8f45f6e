// The output of a run, which appears only when the run succeeds.
//
// A regular file (new, existing, or reached through symbolic links, in
// which case the file they lead to is the one replaced) is written to a
// temporary file beside it and renamed over it at the end: a refused input,
// a failed write or an interrupted run leave whatever was there before, and
// never a file that looks complete but is not. Anything else that is not a
// directory (a device such as /dev/null, a FIFO) cannot be replaced and is
// written directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zovik {

class output_file {
 public:
  output_file() = default;
  ~output_file();  // discards an output that was never committed
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // Opens the output for `name` for binary writing; false when that cannot
  // be done (a directory, a place that cannot hold the temporary file).
  bool open(const std::string& name);

  std::FILE* stream() const { return stream_; }
  // True when the output is a temporary file, which can be read back and
  // overwritten in place before it is committed.
  bool seekable() const { return !temporary_.empty(); }

  // Overwrites `count` bytes at `offset` of a seekable output and goes back
  // to its end. False when the seek or the write fails.
  bool overwrite(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count);

  // For an output that replaces a file, and so must reach the disk before
  // it is renamed into place: asks the system to start writing what has
  // been written so far, without waiting for it, so that the wait at the
  // end (commit) finds little left to do. Nothing else changes; a failure
  // here is no failure of the output (commit still waits for every byte).
  void start_writeback();

  // Closes the output and moves it into place. False when anything written
  // was lost (the stream's error indicator, the final flush, the rename);
  // the output is then discarded.
  bool commit();
  // Closes the output and removes the temporary file. Returns whether
  // everything written up to here reached its place, which matters for an
  // output written directly.
  bool discard();

 private:
  std::FILE* stream_ = nullptr;
  std::string temporary_;  // empty when writing directly
  std::string target_;     // the name the temporary file becomes
  bool replacing_ = false; // the target existed before the run
  std::uint64_t written_back_from_ = 0;  // where the next start_writeback begins
};

// Clean-up on SIGINT, SIGTERM, SIGHUP and SIGPIPE: the temporary file of the
// output, if one is open, is removed and the program then ends by the same
// signal. Signals the caller chose to ignore stay ignored.
void install_interrupt_cleanup();

}  // namespace zovik
