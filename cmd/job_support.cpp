// What every job shares: names in messages, failures reported, outputs
// that would be their own input, outputs opened.
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

#include "cmd/conversion_error.h"
#include "cmd/jobs.h"
#include "common/path_parts.h"
#include "files/file_error.h"
#include "files/same_file.h"
#include "lib/zovik.h"

namespace zovik::command {

std::string display_name(const std::string& name) { return name == "-" ? "standard input" : name; }

namespace {

bool is_no_space(int error) { return error == ENOSPC || error == EDQUOT; }

// The file a failure is about and why.
std::pair<std::string, std::string> current_failure(const std::string& input) {
  try {
    throw;
  } catch (const conversion_error& failure) {
    return {failure.file().value_or(display_name(input)), failure.what()};
  } catch (const files::file_error& failure) {
    return {failure.file(), reason_of(failure)};
  } catch (const std::bad_alloc&) {
    return {display_name(input), no_memory_reason};
  } catch (const std::exception& failure) {
    return {display_name(input), failure.what()};
  } catch (...) {
    return {display_name(input), "failed for a reason nobody gave"};
  }
}

int error_of_current() {
  try {
    throw;
  } catch (const conversion_error& failure) {
    return failure.error();
  } catch (const files::file_error& failure) {
    return failure.error();
  } catch (...) {
    return 0;
  }
}

}  // namespace

job_outcome report_failure(const std::string& input, reporter& report, full_disk on_full,
                           std::string* reason) noexcept {
  if (on_full == full_disk::try_again && is_no_space(error_of_current())) return job_outcome::no_space;
  try {
    const auto [file, why] = current_failure(input);
    report.error(file, why);
    if (reason) *reason = file == display_name(input) ? why : file + ": " + why;
  } catch (...) {
    // The message itself needed memory that was not there.
    report_no_memory();
  }
  return job_outcome::failed;
}

std::string header_problem(int status) {
  switch (status) {
    case ZOVIK_ERR_SHORT_HEADER: return "not a .zk7 file: shorter than its 18-byte header";
    case ZOVIK_ERR_NOT_ZK7: return "not a .zk7 file: no KVTzk7 signature";
    case ZOVIK_ERR_BAD_WINDOW: return "the header declares a window size that cannot be decoded (0 or above 256)";
    default: return zovik_strerror(status);
  }
}

void check_not_same_file(const std::string& input, const std::string& output) {
  if (input != "-" && files::is_same_file(input, output)) throw conversion_error("is the input itself", output);
}

// The output is written under a temporary name, which is short enough
// whatever the output is called, and renamed at the end: a name the file
// system cannot hold must be refused now, not after the whole conversion.
void check_name_fits(const std::string& name) {
  const long longest = pathconf(directory_of(name).c_str(), _PC_NAME_MAX);
  if (longest > 0 && last_component(name).size() > static_cast<std::size_t>(longest))
    fail_with_errno("cannot write", ENAMETOOLONG, name);
}

files::safe_output open_output(const std::string& name, bool overwrite) {
  if (name != "-") {
    check_name_fits(name);
    return files::safe_output(name, overwrite ? files::existing_file::replace : files::existing_file::keep);
  }
  const std::string standard_output = "standard output";
  if (isatty(STDOUT_FILENO))
    throw conversion_error("will not write binary data to a terminal (redirect it or give -o)", standard_output);
  return files::safe_output(stdout, standard_output);
}

}  // namespace zovik::command
