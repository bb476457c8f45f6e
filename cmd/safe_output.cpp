#include "cmd/safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "cmd/conversion_error.h"
#include "common/path_parts.h"

namespace zovik::command {

namespace {

// Temporary names differ between the threads of this process by a counter
// and between processes by the process id.
std::atomic<unsigned long> temporaries_made{0};

std::string temporary_name(const std::string& target) {
  constexpr std::size_t longest_component = 255;
  const std::string suffix = ".zovik-" + std::to_string(getpid()) + "-" + std::to_string(temporaries_made++);
  const std::string base = last_component(target);
  const std::string hidden = base.size() + 1 + suffix.size() <= longest_component ? "." + base : "";
  return directory_of(target) + "/" + hidden + suffix;
}

// Moves the finished file into place; without permission to overwrite, a
// file that appeared at the target meanwhile is kept.
int move_into_place(const std::string& from, const std::string& to, bool overwrite) {
  if (overwrite) return std::rename(from.c_str(), to.c_str());
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without that kind of rename: a hard link is refused just
  // as well when the name is taken.
  if (link(from.c_str(), to.c_str()) != 0) return -1;
  unlink(from.c_str());
  return 0;
}

}  // namespace

safe_output::safe_output(const std::string& name, bool overwrite) : target_(name), overwrite_(overwrite) {
  if (name == "-") {
    if (isatty(STDOUT_FILENO)) throw conversion_error("will not write binary data to a terminal (redirect it or give -o)", "standard output");
    stream_ = stdout;
    standard_output_ = true;
    return;
  }
  struct stat info {};
  const bool exists = stat(name.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) fail_with_errno("cannot write", EISDIR, name);
  if (exists && !overwrite && S_ISREG(info.st_mode)) throw conversion_error("exists already (-f overwrites it)", name);
  if (exists && !S_ISREG(info.st_mode)) {
    stream_ = std::fopen(name.c_str(), "wb");
    if (stream_ == nullptr) fail_with_errno("cannot open", errno, name);
    return;
  }
  replacing_ = exists;
  for (;;) {
    temporary_ = temporary_name(name);
    guard_ = std::make_unique<pending_removal>(temporary_.c_str());
    // The mode is the umask's for a new file, the old file's for one replaced.
    const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if ((exists && fchmod(fd, info.st_mode & 07777) != 0) || (stream_ = fdopen(fd, "wb")) == nullptr) {
        const int error = errno;
        ::close(fd);
        remove_temporary();
        fail_with_errno("cannot write in " + directory_of(name), error, name);
      }
      return;
    }
    const int error = errno;
    guard_.reset();
    if (error != EEXIST) {
      temporary_.clear();
      fail_with_errno("cannot write in " + directory_of(name), error, name);
    }
  }
}

safe_output::~safe_output() {
  if (stream_ != nullptr && !standard_output_) std::fclose(stream_);
  stream_ = nullptr;
  remove_temporary();
}

void safe_output::remove_temporary() {
  if (temporary_.empty()) return;
  unlink(temporary_.c_str());
  guard_.reset();
  temporary_.clear();
}

void safe_output::write_at(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
  if (!seekable() || std::fflush(stream_) != 0 || fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) != 0 ||
      std::fwrite(bytes, 1, count, stream_) != count || fseeko(stream_, 0, SEEK_END) != 0)
    fail_with_errno("write failed", errno, target_);
}

void safe_output::commit() {
  std::FILE* stream = stream_;
  stream_ = nullptr;
  int error = 0;
  if (std::ferror(stream) != 0 || std::fflush(stream) != 0) error = errno != 0 ? errno : EIO;
  // An existing file is only replaced by one that has reached the disk, so
  // that a crash just after the rename cannot leave neither of them.
  if (error == 0 && replacing_ && fsync(fileno(stream)) != 0) error = errno;
  if (!standard_output_ && std::fclose(stream) != 0 && error == 0) error = errno;
  if (error == 0 && !temporary_.empty() && move_into_place(temporary_, target_, overwrite_) != 0) {
    error = errno;
    remove_temporary();
    if (error == EEXIST) throw conversion_error("exists already (-f overwrites it)", target_);
  }
  if (error != 0) {
    remove_temporary();
    fail_with_errno("write failed", error, target_);
  }
  // Renamed: the temporary name is free again.
  if (guard_) guard_->release();
  temporary_.clear();
}

}  // namespace zovik::command
