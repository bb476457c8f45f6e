// The failure of one file's conversion: a sentence saying why, the file it
// is about when that is not the input (an output that exists already), and
// the system's error number behind it when there is one.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "files/file_error.h"

namespace zovik::command {

class conversion_error : public std::runtime_error {
 public:
  explicit conversion_error(const std::string& reason, std::optional<std::string> file = std::nullopt, int error = 0)
      : std::runtime_error(reason), file_(std::move(file)), error_(error) {}
  const std::optional<std::string>& file() const { return file_; }
  // The errno value, 0 when the failure is not the system's.
  int error() const { return error_; }

 private:
  std::optional<std::string> file_;
  int error_;
};

// What the command says when memory runs out, whatever step needed it.
inline constexpr char no_memory_reason[] = "out of memory";

// "zovik: out of memory" on standard error, for when even building a
// message may fail: nothing is allocated.
void report_no_memory() noexcept;

// "what: the system's reason" for the errno value `error`, about `file`
// when given.
[[noreturn]] void fail_with_errno(const std::string& what, int error, std::optional<std::string> file = std::nullopt);

// The command's sentence for a failure of an output's file handling (the
// file it is about is the failure's own).
std::string reason_of(const files::file_error& failure);

}  // namespace zovik::command
