// The output of one conversion, which appears only when the conversion
// succeeds. A regular file is written to a hidden temporary file in the same
// directory and renamed into place at the end; without permission to
// overwrite, an existing file is refused before anything is written and is
// never replaced, not even by one that appears meanwhile. Standard output
// ("-"), devices and FIFOs are written directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "cmd/interrupt_cleanup.h"

namespace zovik::command {

class safe_output {
 public:
  // Throws conversion_error saying why the output cannot be written.
  safe_output(const std::string& name, bool overwrite);
  ~safe_output();  // an output never committed is removed
  safe_output(const safe_output&) = delete;
  safe_output& operator=(const safe_output&) = delete;

  std::FILE* stream() const { return stream_; }
  // A temporary file, which can be written over before it is committed.
  bool seekable() const { return !temporary_.empty(); }
  // Writes `count` bytes at `offset` of a seekable output, then goes back
  // to its end. Throws on failure.
  void write_at(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count);
  // Flushes and moves the output into place; throws when anything written
  // was lost, after removing the temporary file.
  void commit();

 private:
  void remove_temporary();

  std::string target_;
  std::string temporary_;  // empty when written directly
  std::unique_ptr<pending_removal> guard_;
  std::FILE* stream_ = nullptr;
  bool overwrite_ = false;
  bool replacing_ = false;
  bool standard_output_ = false;
};

}  // namespace zovik::command
