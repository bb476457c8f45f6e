// Why a file could not be written: which step failed, the file it is about
// and the system's error number. Each program turns it into its own text.
#pragma once

#include <exception>
#include <string>

namespace zovik::files {

enum class file_problem {
  is_directory,      // the output names a directory
  exists,            // the output exists, and was not to be replaced
  unsafe_link,       // a symbolic link the kernel's protected_symlinks rule would not follow
  cannot_open,       // a device or FIFO, or a chain of links, that cannot be opened (errno)
  cannot_create,     // no temporary file can be made beside the output (errno)
  write_failed,      // written bytes were lost, or the file could not be put in place (errno)
  too_many_outputs,  // more outputs open at once than the signal clean-up can hold
};

class file_error : public std::exception {
 public:
  file_error(file_problem problem, std::string file, int error = 0)
      : problem_(problem), file_(std::move(file)), error_(error) {}

  file_problem problem() const { return problem_; }
  // The name given for the output, or the link or file the problem is about.
  const std::string& file() const { return file_; }
  // The errno value behind the problem, 0 when there is none.
  int error() const { return error_; }
  // A plain description of the problem, for a program that has no text of
  // its own for it.
  const char* what() const noexcept override;

 private:
  file_problem problem_;
  std::string file_;
  int error_;
};

}  // namespace zovik::files
