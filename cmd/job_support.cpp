// What every job shares: names in messages, failures reported, outputs
// that would be their own input.
#include <sys/stat.h>

#include <new>

#include "cmd/conversion_error.h"
#include "cmd/jobs.h"
#include "lib/zovik.h"

namespace zovik::command {

std::string display_name(const std::string& name) { return name == "-" ? "standard input" : name; }

bool run_reported(const std::string& input, reporter& report, const std::function<void()>& job) {
  try {
    job();
    return true;
  } catch (const conversion_error& failure) {
    report.error(failure.file().value_or(display_name(input)), failure.what());
  } catch (const std::bad_alloc&) {
    report.error(display_name(input), "out of memory");
  } catch (const std::exception& failure) {
    report.error(display_name(input), failure.what());
  }
  return false;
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
  struct stat in {};
  struct stat out {};
  if (input != "-" && stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
      in.st_ino == out.st_ino)
    throw conversion_error("is the input itself", output);
}

}  // namespace zovik::command
