/*
 * Reads bytes from a file or standard input through one buffer. read() copies from the buffer and
 * calls fill() when it runs dry, while rewind() and adopt() start again from the first byte. The
 * position counts bytes handed out, not bytes fetched from the descriptor.
 */
#include "cmd/input_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cmd/conversion_error.h"

namespace zovik::command {

namespace {

constexpr std::size_t buffer_size = 1 << 16;

}  // namespace

input_stream::input_stream(const std::string& name) : buffer_(buffer_size) {
  if (name == "-") {
    // Sound typed at a keyboard is never what was meant.
    if (isatty(STDIN_FILENO)) throw conversion_error("will not read binary data from a terminal (redirect it)");
    fd_ = STDIN_FILENO;
  } else {
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) fail_with_errno("cannot open", errno);
    owned_ = true;
  }
  struct stat info {};
  if (fstat(fd_, &info) != 0) fail_with_errno("cannot examine", errno);
  // Opening a directory for reading succeeds, so it is refused here rather than at the first read.
  if (S_ISDIR(info.st_mode)) fail_with_errno("cannot read", EISDIR);
  if (S_ISREG(info.st_mode)) size_ = static_cast<std::uint64_t>(info.st_size);
}

// Takes ownership of `fd`, which must be seekable because reading restarts at its beginning.
void input_stream::adopt(int fd) {
  if (owned_) ::close(fd_);
  fd_ = fd;
  owned_ = true;
  struct stat info {};
  if (fstat(fd_, &info) != 0) fail_with_errno("cannot examine", errno);
  size_ = static_cast<std::uint64_t>(info.st_size);
  rewind();
}

input_stream::~input_stream() {
  if (owned_) ::close(fd_);
}

bool input_stream::fill() {
  if (ended_) return false;
  // Only called once the buffer is used up.
  at_ = end_ = 0;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      end_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) {
      // The end is remembered, so the descriptor is not read again until a rewind.
      ended_ = true;
      return false;
    }
    if (errno != EINTR) fail_with_errno("read failed", errno);
  }
}

std::size_t input_stream::read(std::uint8_t* into, std::size_t count) {
  std::size_t given = 0;
  while (given < count) {
    // A short read from a pipe only leads to another fill, so fewer than `count` bytes come back
    // only at the end of the input.
    if (at_ == end_ && !fill()) break;
    const std::size_t taken = std::min(count - given, end_ - at_);
    std::memcpy(into + given, buffer_.data() + at_, taken);
    at_ += taken;
    given += taken;
  }
  position_ += given;
  if (record_ != nullptr) record_->insert(record_->end(), into, into + given);
  return given;
}

void input_stream::rewind() {
  if (lseek(fd_, 0, SEEK_SET) != 0) fail_with_errno("cannot read the input again", errno);
  // Buffered bytes belong to the old position and must be dropped along with the end mark.
  at_ = end_ = 0;
  ended_ = false;
  position_ = 0;
}

}  // namespace zovik::command
