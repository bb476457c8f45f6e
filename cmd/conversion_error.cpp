/*
 * Words the command's failures, whether they come from an errno value, from the file handling or
 * from memory running out. Where the system has a reason, one helper puts it after a colon, as in
 * "write failed: No space left on device".
 */
#include "cmd/conversion_error.h"

#include <unistd.h>

#include <cstring>

#include "common/path_parts.h"

namespace zovik::command {

namespace {

std::string with_system_reason(const std::string& what, int error) {
  // strerror_r's GNU form returns the text, which may or may not be the buffer.
  char buffer[256];
  return what + ": " + strerror_r(error, buffer, sizeof buffer);
}

}  // namespace

void fail_with_errno(const std::string& what, int error, std::optional<std::string> file) {
  throw conversion_error(with_system_reason(what, error), std::move(file), error);
}

void report_no_memory() noexcept {
  static constexpr char text[] = "zovik: out of memory\n";
  // write needs no stdio buffer, and the length leaves out the closing NUL. The negation is there
  // because GCC still warns of an unused result when the call itself is cast to void.
  static_cast<void>(!write(STDERR_FILENO, text, sizeof text - 1));
}

std::string reason_of(const files::file_error& failure) {
  using files::file_problem;
  switch (failure.problem()) {
    case file_problem::is_directory: return with_system_reason("cannot write", failure.error());
    case file_problem::exists: return "exists already (-f overwrites it)";
    case file_problem::unsafe_link:
      return "a symbolic link in a shared sticky directory, owned by neither you nor the directory's owner: "
             "not followed";
    case file_problem::cannot_open: return with_system_reason("cannot open", failure.error());
    case file_problem::cannot_create:
      return with_system_reason("cannot write in " + directory_of(failure.file()), failure.error());
    case file_problem::write_failed: return with_system_reason("write failed", failure.error());
    case file_problem::too_many_outputs: return "too many outputs open at once";
  }
  // Reached only for a problem that no case above names.
  return failure.what();
}

}  // namespace zovik::command
