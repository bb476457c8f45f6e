// A record file that a run adds to, piece by piece, from any number of
// jobs: each piece goes out whole in one write at the end of the file
// (O_APPEND), so that pieces never interleave, not even with those of
// another process adding to the same file, and a run ended by a signal
// leaves every piece it had added whole. "-" is standard output. One job
// call at a time: the records built on it take turns.
#pragma once

#include <string>

namespace zovik::command {

class appending_file {
 public:
  // Opens `name`, creating it when missing. Throws conversion_error.
  explicit appending_file(const std::string& name);
  ~appending_file();
  appending_file(const appending_file&) = delete;
  appending_file& operator=(const appending_file&) = delete;

  const std::string& name() const { return name_; }
  bool is_standard_output() const { return name_ == "-"; }
  // Adds `text` at the end. Throws conversion_error naming the file.
  void append(const std::string& text);
  // Opens the name again, after the file was replaced under it.
  void reopen();

 private:
  void open_by_name();

  std::string name_;
  int fd_ = -1;
};

}  // namespace zovik::command
