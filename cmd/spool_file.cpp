#include "cmd/spool_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "cmd/conversion_error.h"

namespace zovik::command {

namespace {

std::string described_directory() {
  const char* chosen = std::getenv("TMPDIR");
  return spool_directory() + (chosen != nullptr && *chosen != '\0' ? " (TMPDIR)" : "");
}

// A file without a name in `directory`: O_TMPFILE where the file system has
// it, otherwise a unique name removed at once.
int unnamed_file_in(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string pattern = directory + "/zovik-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int named = mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) unlink(name.data());
  return named;
}

}  // namespace

std::string spool_directory() {
  const char* chosen = std::getenv("TMPDIR");
  return chosen != nullptr && *chosen != '\0' ? chosen : "/tmp";
}

std::FILE* open_spool_file() {
  const int fd = unnamed_file_in(spool_directory());
  std::FILE* file = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
  if (file == nullptr) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    fail_with_errno("cannot make a temporary file in " + described_directory(), error);
  }
  return file;
}

void fail_spooling(const std::string& action, int error) {
  fail_with_errno("cannot " + action + " in " + described_directory(), error);
}

}  // namespace zovik::command
