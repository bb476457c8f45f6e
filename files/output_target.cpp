/*
 * Follows an output name through its symbolic links until lstat finds something that is no link,
 * or fails. At each hop the link's owner is checked against its directory before its target is
 * read, so a refused link is never followed.
 */
#include "files/output_target.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "common/path_parts.h"
#include "files/file_error.h"

namespace zovik::files {

namespace {

constexpr int most_links = 40;  // as the kernel allows

// What the link at `name` holds, as a path from the current directory.
std::string link_destination(const std::string& name) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = readlink(name.c_str(), target.data(), target.size());
  // readlink cuts a long target without an error, so a completely filled buffer counts as too
  // long.
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
    throw file_error(file_problem::cannot_open, name, length < 0 ? errno : ENAMETOOLONG);
  target.resize(static_cast<std::size_t>(length));
  return target.front() == '/' ? target : beside(name, target);
}

void check_may_follow(const std::string& name, const struct stat& link) {
  struct stat directory {};
  // A directory that stat cannot read counts as a refusal.
  if (stat(directory_of(name).c_str(), &directory) != 0 || !may_follow_link(link, directory))
    throw file_error(file_problem::unsafe_link, name);
}

}  // namespace

bool may_follow_link(const struct stat& link, const struct stat& directory) {
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == geteuid() || link.st_uid == directory.st_uid;
}

output_target find_output_target(const std::string& name) {
  output_target found{name, std::nullopt};
  // Hops 0 to 40 make 41 lookups: 40 links, then the file they end at.
  for (int hop = 0; hop <= most_links; ++hop) {
    struct stat info {};
    // Any lstat failure means no existing file, so a dangling link gives the path it names.
    if (lstat(found.path.c_str(), &info) != 0) return found;
    if (!S_ISLNK(info.st_mode)) {
      found.existing = info;
      return found;
    }
    check_may_follow(found.path, info);
    found.path = link_destination(found.path);
  }
  throw file_error(file_problem::cannot_open, name, ELOOP);
}

}  // namespace zovik::files
