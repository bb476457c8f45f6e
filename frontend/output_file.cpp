#include "frontend/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <limits>

#include "common/path_parts.h"

namespace zovik {

namespace {

// The temporary file a signal handler must remove, or null. A plain pointer
// read and written atomically is all a handler may safely look at.
std::atomic<const char*> pending_temporary{nullptr};

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void remove_pending_and_reraise(int signal_number) {
  const char* name = pending_temporary.load();
  if (name != nullptr) unlink(name);
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Keeps the clean-up signals away while the temporary file and the record
// of it change together, so a handler never sees one without the other.
class signals_held {
 public:
  signals_held() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : cleanup_signals) sigaddset(&held, s);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~signals_held() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;

 private:
  sigset_t previous_;
};

// The file a chain of symbolic links starting at `name` leads to (which
// need not exist yet), or `name` itself when it is no link. Relative link
// targets count from the directory of the link.
std::string follow_links(std::string name) {
  constexpr int most_links = 40;  // as the kernel allows
  for (int hop = 0; hop < most_links; ++hop) {
    struct stat info {};
    if (lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return name;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(name.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return name;
    target.resize(static_cast<std::size_t>(length));
    name = target.front() == '/' ? target : directory_of(name) + "/" + target;
  }
  return name;
}

mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// A name for the temporary file in the target's directory, hidden from
// plain listings; the X's are for mkstemp.
std::string temporary_template(const std::string& target) {
  constexpr std::size_t longest_component = 255;
  const std::string base = last_component(target);
  const std::string suffix = ".XXXXXX";
  const std::string hidden = base.size() + 1 + suffix.size() <= longest_component ? "." + base : ".zovik";
  return directory_of(target) + "/" + hidden + suffix;
}

}  // namespace

output_file::~output_file() { discard(); }

bool output_file::open(const std::string& name) {
  target_ = follow_links(name);
  struct stat info {};
  const bool exists = stat(target_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return false;
  if (exists && !S_ISREG(info.st_mode)) {
    stream_ = std::fopen(name.c_str(), "wb");
    return stream_ != nullptr;
  }
  replacing_ = exists;
  const mode_t mode = exists ? static_cast<mode_t>(info.st_mode & 07777) : new_file_mode();

  std::string name_template = temporary_template(target_);
  signals_held held;
  const int fd = mkstemp(name_template.data());
  if (fd < 0) return false;
  temporary_ = std::move(name_template);
  pending_temporary.store(temporary_.c_str());
  if (fchmod(fd, mode) != 0 || (stream_ = fdopen(fd, "wb")) == nullptr) {
    if (stream_ == nullptr) close(fd);
    unlink(temporary_.c_str());
    pending_temporary.store(nullptr);
    temporary_.clear();
    return false;
  }
  return true;
}

bool output_file::overwrite(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
  if (stream_ == nullptr || !seekable() || offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    return false;
  if (std::fflush(stream_) != 0 || fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  const bool written = std::fwrite(bytes, 1, count, stream_) == count;
  return fseeko(stream_, 0, SEEK_END) == 0 && written;
}

void output_file::start_writeback() {
#if defined(__linux__)
  if (stream_ == nullptr || !replacing_) return;
  const off_t end = ftello(stream_);
  if (end < 0) return;
  // From where the last call began to the end of the file as it stands; the
  // page holding the end may still grow, so the next call starts with it.
  static_cast<void>(sync_file_range(fileno(stream_), static_cast<off_t>(written_back_from_), 0, SYNC_FILE_RANGE_WRITE));
  constexpr std::uint64_t page = 4096;
  written_back_from_ = static_cast<std::uint64_t>(end) / page * page;
#endif
}

bool output_file::commit() {
  if (stream_ == nullptr) return false;
  bool written = std::ferror(stream_) == 0 && std::fflush(stream_) == 0;
  // An existing file is only replaced by one that has reached the disk, so
  // that a crash just after the rename cannot leave neither of them.
  if (written && replacing_ && fsync(fileno(stream_)) != 0) written = false;
  if (std::fclose(stream_) != 0) written = false;
  stream_ = nullptr;
  if (temporary_.empty()) return written;

  signals_held held;
  if (written && std::rename(temporary_.c_str(), target_.c_str()) != 0) written = false;
  if (!written) unlink(temporary_.c_str());
  pending_temporary.store(nullptr);
  temporary_.clear();
  return written;
}

bool output_file::discard() {
  bool written = true;
  if (stream_ != nullptr) {
    written = std::ferror(stream_) == 0;
    if (std::fclose(stream_) != 0) written = false;
  }
  stream_ = nullptr;
  if (temporary_.empty()) return written;
  signals_held held;
  unlink(temporary_.c_str());
  pending_temporary.store(nullptr);
  temporary_.clear();
  return written;
}

void install_interrupt_cleanup() {
  for (int s : cleanup_signals) {
    struct sigaction previous {};
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_pending_and_reraise;
    sigemptyset(&action.sa_mask);
    sigaction(s, &action, nullptr);
  }
}

}  // namespace zovik
