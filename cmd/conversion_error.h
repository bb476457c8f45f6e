// The failure of one file's conversion: a sentence saying why, and the file
// it is about when that is not the input (an output that exists already).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "files/file_error.h"

namespace zovik::command {

class conversion_error : public std::runtime_error {
 public:
  explicit conversion_error(const std::string& reason, std::optional<std::string> file = std::nullopt)
      : std::runtime_error(reason), file_(std::move(file)) {}
  const std::optional<std::string>& file() const { return file_; }

 private:
  std::optional<std::string> file_;
};

// "what: the system's reason" for the errno value `error`, about `file`
// when given.
[[noreturn]] void fail_with_errno(const std::string& what, int error, std::optional<std::string> file = std::nullopt);

// The command's sentence for a failure of an output's file handling (the
// file it is about is the failure's own).
std::string reason_of(const files::file_error& failure);

}  // namespace zovik::command
