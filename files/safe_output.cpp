#include "files/safe_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>

#include "common/path_parts.h"
#include "files/file_error.h"
#include "files/output_target.h"

namespace zovik::files {

namespace {

// What a new file is asked for; the umask takes away what the user wants
// others not to have, as for any file the user creates.
constexpr mode_t new_file_mode = 0666;
// Names already taken beside the target, by stale files or by another run.
constexpr int most_names_tried = 100;

// Temporary names differ between the threads of this process by a counter
// and between processes by the process id.
std::atomic<unsigned long> temporaries_made{0};

std::string temporary_name(const std::string& target) {
  constexpr std::size_t longest_component = 255;
  const std::string suffix = ".zovik-" + std::to_string(getpid()) + "-" + std::to_string(temporaries_made++);
  const std::string base = last_component(target);
  const std::string hidden = base.size() + 1 + suffix.size() <= longest_component ? "." + base : "";
  return beside(target, hidden + suffix);
}

int errno_or(int fallback) { return errno != 0 ? errno : fallback; }

// An open file's entry in /proc, through which a file without a name can be
// given one.
std::string entry_of_open_file(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

safe_output::safe_output(const std::string& name, existing_file rule) : name_(name), rule_(rule) {
  output_target found = find_output_target(name);
  target_ = std::move(found.path);
  existing_ = found.existing;
  if (existing_ && S_ISDIR(existing_->st_mode)) throw file_error(file_problem::is_directory, name, EISDIR);
  if (existing_ && !S_ISREG(existing_->st_mode)) {
    open_directly();
    return;
  }
  if (existing_ && rule == existing_file::keep) throw file_error(file_problem::exists, name, EEXIST);
  // A new file has the mode the umask gives it from the start; a
  // replacement takes the old file's at the end.
  create_temporary(existing_ ? mode_while_written(*existing_) : new_file_mode);
}

safe_output::safe_output(std::FILE* held, const std::string& name) : name_(name), stream_(held), held_(true) {}

safe_output::~safe_output() { discard(); }

// Gives a freshly opened stream the larger buffer; without the memory for
// it, the stream keeps stdio's own.
void safe_output::opened(int fd) {
  constexpr std::size_t buffer_size = 1 << 16;
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) return;
  buffer_.reset(new (std::nothrow) char[buffer_size]);
  if (buffer_) std::setvbuf(stream_, buffer_.get(), _IOFBF, buffer_size);
}

void safe_output::open_directly() {
  // Without O_CREAT: a device or FIFO that went away is not silently
  // replaced by a new file written in place.
  const int fd = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) opened(fd);
  if (stream_ != nullptr) return;
  const int error = errno;
  if (fd >= 0) ::close(fd);
  throw file_error(file_problem::cannot_open, name_, error);
}

// Every slot for a name taken: the failure is the output's.
std::unique_ptr<pending_removal> safe_output::guard_for(const std::string& temporary) const {
  try {
    return std::make_unique<pending_removal>(temporary.c_str());
  } catch (const file_error&) {
    throw file_error(file_problem::too_many_outputs, name_);
  }
}

void safe_output::create_temporary(mode_t mode) {
  if (!create_unnamed(mode)) create_named(mode);
  in_temporary_ = true;
}

// A file in the target's directory that has no name yet. False where the
// file system has no such files, or where /proc, through which it is named
// at the end, cannot be reached: the temporary then has a name throughout.
bool safe_output::create_unnamed(mode_t mode) {
#if defined(O_TMPFILE)
  const int fd = ::open(directory_of(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) return false;
  if (access(entry_of_open_file(fd).c_str(), F_OK) == 0) {
    opened(fd);
    if (stream_ != nullptr) return true;
  }
  ::close(fd);
#else
  static_cast<void>(mode);
#endif
  return false;
}

// The name is guarded before the file exists; O_EXCL neither follows nor
// reuses anything already there under that name.
void safe_output::create_named(mode_t mode) {
  int error = EEXIST;
  for (int attempt = 0; attempt < most_names_tried && error == EEXIST; ++attempt) {
    guard_.reset();
    temporary_ = temporary_name(target_);
    guard_ = guard_for(temporary_);
    const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) opened(fd);
    if (stream_ != nullptr) return;
    error = errno;
    if (fd >= 0) {
      ::close(fd);
      unlink(temporary_.c_str());
    }
  }
  guard_.reset();
  temporary_.clear();
  throw file_error(file_problem::cannot_create, target_, error);
}

// The finished file takes a hidden name beside the target, guarded as a
// named temporary is, for the moment until it is renamed into place.
// Returns 0 or the errno of the failure.
int safe_output::name_unnamed() {
  int error = EEXIST;
  for (int attempt = 0; attempt < most_names_tried && error == EEXIST; ++attempt) {
    temporary_ = temporary_name(target_);
    guard_ = guard_for(temporary_);
    if ((error = link_open_file(temporary_)) == 0) return 0;
    guard_.reset();
    temporary_.clear();
  }
  return error;
}

// Gives the unnamed file `name`, which must be free. Returns 0 or an errno.
int safe_output::link_open_file(const std::string& name) const {
  const std::string entry = entry_of_open_file(fileno(stream_));
  return linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno_or(EIO);
}

// A new file takes its own name at once, which fails, as a rename under
// `keep` would, if a file of that name appeared meanwhile; one that
// appeared is replaced through a hidden name as an old file is. Sets
// `placed` when the output has its name. Returns 0 or an errno.
int safe_output::name_finished(bool& placed) {
  const int direct = existing_ ? EEXIST : link_open_file(target_);
  placed = direct == 0;
  if (placed) return 0;
  if (direct == EEXIST && rule_ == existing_file::keep) return EEXIST;
  return name_unnamed();
}

void safe_output::write_at(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
  const bool placed = seekable() && offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
                      std::fflush(stream_) == 0 && fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) == 0;
  const bool written = placed && std::fwrite(bytes, 1, count, stream_) == count;
  if (!placed || fseeko(stream_, 0, SEEK_END) != 0 || !written)
    throw file_error(file_problem::write_failed, name_, errno_or(EIO));
}

void safe_output::start_writeback() {
#if defined(__linux__)
  if (stream_ == nullptr || !replacing()) return;
  const off_t end = ftello(stream_);
  if (end < 0) return;
  // From where the last call began to the end of the file as it stands; the
  // page holding the end may still grow, so the next call starts with it.
  static_cast<void>(sync_file_range(fileno(stream_), static_cast<off_t>(written_back_from_), 0, SYNC_FILE_RANGE_WRITE));
  constexpr std::uint64_t page = 4096;
  written_back_from_ = static_cast<std::uint64_t>(end) / page * page;
#endif
}

// The old file's owner and mode, and the disk: an existing file is only
// replaced by one that has reached it, so that a crash just after the
// rename cannot leave neither of them.
int safe_output::finish_temporary() {
  if (!existing_) return 0;
  if (const int error = take_attributes(fileno(stream_), *existing_); error != 0) return error;
  return fsync(fileno(stream_)) == 0 ? 0 : errno_or(EIO);
}

void safe_output::commit() {
  if (stream_ == nullptr) throw file_error(file_problem::write_failed, name_, EBADF);
  int error = std::ferror(stream_) != 0 || std::fflush(stream_) != 0 ? errno_or(EIO) : 0;
  if (error == 0 && seekable()) error = finish_temporary();
  bool placed = false;
  if (error == 0 && seekable() && temporary_.empty()) error = name_finished(placed);
  if (!held_ && std::fclose(stream_) != 0 && error == 0) {
    error = errno_or(EIO);
    if (placed) unlink(target_.c_str());  // the name was there for nothing of ours before
  }
  stream_ = nullptr;
  if (error == 0 && seekable() && !placed) error = move_into_place(temporary_, target_, rule_);
  if (error != 0) {
    remove_temporary();
    const bool appeared = error == EEXIST && rule_ == existing_file::keep;
    throw file_error(appeared ? file_problem::exists : file_problem::write_failed, name_, error);
  }
  // Renamed: the temporary name is free again.
  guard_.reset();
  temporary_.clear();
}

bool safe_output::discard() noexcept {
  bool written = true;
  if (stream_ != nullptr) {
    written = std::ferror(stream_) == 0;
    if (!held_ && std::fclose(stream_) != 0) written = false;
  }
  stream_ = nullptr;
  remove_temporary();
  return written;
}

void safe_output::remove_temporary() noexcept {
  if (temporary_.empty()) return;
  unlink(temporary_.c_str());
  guard_.reset();
  temporary_.clear();
}

}  // namespace zovik::files
