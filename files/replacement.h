// How a temporary file takes the place of the file it replaces: the old
// file's owner, group and permissions, and then its name.
#pragma once

#include <sys/stat.h>

#include <string>

namespace zovik::files {

// The permissions a replacement is made with before a byte is written: at
// most the old file's own, and only its owner's, so nobody else can open the
// file while it is written. A file open for writing stays writable however
// narrow its mode.
mode_t mode_while_written(const struct stat& old);

// Gives the file open as `fd` the owner and group of `old` as far as the
// user may set them (a user who may not give a file away still keeps its
// group where they belong to it), then `old`'s permissions without set-uid
// and set-gid: new content must not run with anyone's rights. Returns 0 or
// the errno of the failure.
int take_attributes(int fd, const struct stat& old);

enum class existing_file { replace, keep };

// Renames `from` to `to`; with `keep`, a file that appeared at `to`
// meanwhile stays and the rename fails with EEXIST. Returns 0 or an errno.
int move_into_place(const std::string& from, const std::string& to, existing_file rule);

}  // namespace zovik::files
