#include "cmd/appending_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "cmd/conversion_error.h"

namespace zovik::command {

appending_file::appending_file(const std::string& name) : name_(name) {
  if (is_standard_output())
    fd_ = STDOUT_FILENO;
  else
    open_by_name();
}

appending_file::~appending_file() {
  if (fd_ >= 0 && !is_standard_output()) ::close(fd_);
}

void appending_file::open_by_name() {
  const int fd = ::open(name_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fail_with_errno("cannot open", errno, name_);
  fd_ = fd;
}

void appending_file::reopen() {
  if (is_standard_output()) return;
  ::close(fd_);
  fd_ = -1;
  open_by_name();
}

void appending_file::append(const std::string& text) {
  // A regular file takes the whole piece in one write; the loop is for
  // pipes and for a write a signal cut short.
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd_, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0)
      fail_with_errno("write failed", wrote < 0 ? errno : EIO, is_standard_output() ? "standard output" : name_);
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace zovik::command
