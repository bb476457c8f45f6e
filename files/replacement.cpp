#include "files/replacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zovik::files {

namespace {

constexpr mode_t owner_only = S_IRUSR | S_IWUSR;
// Permissions and the sticky bit; set-uid and set-gid never carry over.
constexpr mode_t kept_bits = 07777 & ~(S_ISUID | S_ISGID);

int errno_or(int fallback) { return errno != 0 ? errno : fallback; }

// EPERM is the answer where the user may not set them; the file then stays
// the user's, which is what a new file would be.
int take_owner(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) == 0) return 0;
  if (errno != EPERM) return errno_or(EIO);
  if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0 || errno == EPERM) return 0;
  return errno_or(EIO);
}

}  // namespace

mode_t mode_while_written(const struct stat& old) { return old.st_mode & owner_only; }

int take_attributes(int fd, const struct stat& old) {
  if (const int error = take_owner(fd, old); error != 0) return error;
  return fchmod(fd, old.st_mode & kept_bits) == 0 ? 0 : errno_or(EIO);
}

int move_into_place(const std::string& from, const std::string& to, existing_file rule) {
  if (rule == existing_file::replace) return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno_or(EIO);
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno_or(EIO);
  // A file system without that kind of rename: a hard link is refused just
  // as well when the name is taken.
  if (link(from.c_str(), to.c_str()) != 0) return errno_or(EIO);
  unlink(from.c_str());
  return 0;
}

}  // namespace zovik::files
