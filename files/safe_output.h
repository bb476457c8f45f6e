// The output of a run, which appears only when the run succeeds.
//
// A regular file (new, existing, or the file a symbolic link leads to: see
// output_target.h) is written to a temporary file beside it and renamed
// over it at the end: a refused input, a failed write or an interrupted run
// leave whatever was there before, and never a file that looks complete but
// is not. Where the file system allows, the temporary file has no name
// until the output is committed, so that nothing can leave it behind: not
// a kill no handler sees, nor a directory that turned read-only meanwhile.
// Elsewhere it is a hidden file, which an interrupt removes. The temporary file is open to nobody but its
// owner while it is written; a replacement then takes the old file's owner,
// group and permissions (without set-uid or set-gid) and reaches the disk
// before the rename. Anything else that is not a directory (a device such
// as /dev/null, a FIFO) cannot be replaced and is written directly, as is a
// stream the program holds already (standard output).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "files/interrupt_cleanup.h"
#include "files/replacement.h"

namespace zovik::files {

class safe_output {
 public:
  // Opens the output for `name`. With `keep`, an existing regular file is
  // refused now and is never replaced, not even by one that appears
  // meanwhile. Throws file_error.
  safe_output(const std::string& name, existing_file rule);
  // Writes to `held`, which stays open; errors call it `name`.
  safe_output(std::FILE* held, const std::string& name);
  ~safe_output();  // discards an output that was never committed
  safe_output(const safe_output&) = delete;
  safe_output& operator=(const safe_output&) = delete;

  std::FILE* stream() const { return stream_; }
  // A temporary file, which can be read back and overwritten in place
  // before it is committed.
  bool seekable() const { return in_temporary_; }

  // Overwrites `count` bytes at `offset` of a seekable output and goes back
  // to its end. Throws file_error (write_failed).
  void write_at(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count);

  // For an output that replaces a file, and so must reach the disk before
  // it is renamed into place: asks the system to start writing what has
  // been written so far, without waiting for it, so that the wait at the
  // end (commit) finds little left to do. Nothing else changes; a failure
  // here is no failure of the output (commit still waits for every byte).
  void start_writeback();

  // Closes the output and moves it into place. Throws file_error when
  // anything written was lost (the stream's error indicator, the final
  // flush, the rename: write_failed; a file that appeared under `keep`:
  // exists), after discarding the output.
  void commit();
  // Closes the output and removes the temporary file. Returns whether
  // everything written up to here reached its place, which matters for an
  // output written directly.
  bool discard() noexcept;

 private:
  void open_directly();
  void create_temporary(mode_t mode);
  bool create_unnamed(mode_t mode);
  void create_named(mode_t mode);
  int name_unnamed();
  int link_open_file(const std::string& name) const;
  int name_finished(bool& placed);
  std::unique_ptr<pending_removal> guard_for(const std::string& temporary) const;
  int finish_temporary();
  void remove_temporary() noexcept;
  bool replacing() const { return seekable() && existing_.has_value(); }
  void opened(int fd);

  std::string name_;                     // as given, for errors
  std::string target_;                   // the file written or replaced
  std::optional<struct stat> existing_;  // what was there before
  existing_file rule_ = existing_file::replace;
  bool in_temporary_ = false;            // not written directly
  std::string temporary_;                // the temporary's name, while it has one
  std::unique_ptr<pending_removal> guard_;
  // The stream's buffer, larger than stdio's own: a decoder hands over a
  // few kilobytes at a time, and each write to the system costs more than
  // the copy. Declared before the stream, which is closed before it goes.
  std::unique_ptr<char[]> buffer_;
  std::FILE* stream_ = nullptr;
  bool held_ = false;                    // a stream that is not ours to close
  std::uint64_t written_back_from_ = 0;  // where the next start_writeback begins
};

}  // namespace zovik::files
