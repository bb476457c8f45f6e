#include "files/same_file.h"

#include <sys/stat.h>

namespace zovik::files {

namespace {

// One file is one device and inode, whatever names lead to it.
bool is_file_named(const struct stat& file, const std::string& name) {
  struct stat named {};
  return stat(name.c_str(), &named) == 0 && named.st_dev == file.st_dev && named.st_ino == file.st_ino;
}

}  // namespace

bool is_same_file(int open_file, const std::string& name) {
  struct stat file {};
  return fstat(open_file, &file) == 0 && is_file_named(file, name);
}

bool is_same_file(const std::string& first, const std::string& second) {
  struct stat file {};
  return stat(first.c_str(), &file) == 0 && is_file_named(file, second);
}

}  // namespace zovik::files
