/*
 * Makes nameless temporary files and copies streams into them. spool_copy writes the bytes already
 * consumed, then the rest of the stream, and goes back to the start; hold_whole hands such a copy
 * to the stream itself. On failure errno is saved before any closing call can change it.
 */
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
  // These errors can mean that O_TMPFILE is not supported, so a named file is tried; others, such
  // as EACCES, go to the caller with errno intact.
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
    // A failed fdopen leaves the descriptor open.
    if (fd >= 0) ::close(fd);
    fail_with_errno("cannot make a temporary file in " + described_directory(), error);
  }
  return file;
}

void fail_spooling(const std::string& action, int error) {
  fail_with_errno("cannot " + action + " in " + described_directory(), error);
}

std::FILE* spool_copy(input_stream& stream, const std::vector<std::uint8_t>& consumed) {
  std::FILE* file = open_spool_file();
  // fwrite must not be given the null data of an empty vector.
  bool written = consumed.empty() || std::fwrite(consumed.data(), 1, consumed.size(), file) == consumed.size();
  // Pieces of 65536 bytes keep memory use independent of the input's length.
  std::vector<std::uint8_t> chunk(1 << 16);
  for (std::size_t got; written && (got = stream.read(chunk.data(), chunk.size())) > 0;)
    written = std::fwrite(chunk.data(), 1, got, file) == got;
  // Buffered bytes must reach the file before the offset returns to 0, since the copy is then read
  // through its descriptor.
  if (!written || std::fflush(file) != 0 || lseek(fileno(file), 0, SEEK_SET) != 0) {
    const int error = errno;
    std::fclose(file);
    fail_spooling("write the temporary copy of the input", error);
  }
  return file;
}

void hold_whole(input_stream& stream) {
  if (stream.is_regular()) return;
  std::FILE* copy = spool_copy(stream, {});
  // The duplicate keeps the unnamed file alive once fclose closes the original descriptor.
  const int fd = fcntl(fileno(copy), F_DUPFD_CLOEXEC, 0);
  const int error = errno;
  std::fclose(copy);
  if (fd < 0) fail_spooling("read the temporary copy of the input", error);
  stream.adopt(fd);
}

}  // namespace zovik::command
