/*
 * Reads and positions a raw descriptor by direct system calls. A failed read sets failed_, after
 * which read returns 0 at once, so a 0 means end of input only while failed_ is unset.
 */
#include "frontend/file_streams.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>

namespace zovik {

std::size_t descriptor_source::read(std::uint8_t* into, std::size_t count) {
  if (failed_ || count == 0) return 0;
  // A single read returns at most SSIZE_MAX bytes.
  const std::size_t asked = count < static_cast<std::size_t>(SSIZE_MAX) ? count : static_cast<std::size_t>(SSIZE_MAX);
  for (;;) {
    const ssize_t got = ::read(fd_, into, asked);
    if (got >= 0) return static_cast<std::size_t>(got);
    // A signal came before any byte was read, so asking again loses nothing.
    if (errno == EINTR) continue;
    failed_ = true;
    return 0;
  }
}

bool descriptor_source::seek(std::uint64_t position) {
  // Checked before the cast, which could otherwise turn a huge position into a negative offset.
  if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
}

bool descriptor_source::tell(std::uint64_t& position) const {
  const off_t at = lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return false;  // a pipe or a device without positions
  position = static_cast<std::uint64_t>(at);
  return true;
}

}  // namespace zovik
