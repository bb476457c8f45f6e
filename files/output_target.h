// Where an output name really leads. A symbolic link is followed, hop by
// hop, to the file it names, which is the one written or replaced; the link
// stays. A link is not followed where the kernel's protected_symlinks rule
// would refuse it: in a sticky directory that anyone may write (such as
// /tmp), a link owned by neither the user nor the directory's owner may
// have been planted to make a privileged run write where it points.
// Directories on the way are the kernel's to resolve, under its own rules.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace zovik::files {

struct output_target {
  std::string path;                     // the name itself when it is no link
  std::optional<struct stat> existing;  // the file found there, if any (never a link)
};

// Throws file_error: unsafe_link (about the link), cannot_open for a chain
// of links that does not end (ELOOP) or cannot be read.
output_target find_output_target(const std::string& name);

// The kernel's rule: false for a link (status `link`) in the directory of
// status `directory` that it would not follow for the effective user.
bool may_follow_link(const struct stat& link, const struct stat& directory);

}  // namespace zovik::files
