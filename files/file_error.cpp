/*
 * Each problem maps to a string literal, so what() allocates nothing and its pointer outlives the
 * exception; the file name and errno stay with their own accessors.
 */
#include "files/file_error.h"

namespace zovik::files {

const char* file_error::what() const noexcept {
  switch (problem_) {
    case file_problem::is_directory: return "the output is a directory";
    case file_problem::exists: return "the output exists already";
    case file_problem::unsafe_link: return "a symbolic link in a shared directory was not followed";
    case file_problem::cannot_open: return "the output cannot be opened";
    case file_problem::cannot_create: return "no temporary file can be made beside the output";
    case file_problem::write_failed: return "the output could not be written";
    case file_problem::too_many_outputs: return "too many outputs open at once";
  }
  // Reached only by a value that is no enumerator.
  return "the output could not be written";
}

}  // namespace zovik::files
