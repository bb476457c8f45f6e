// One conversion or inspection of one file. Each returns whether it
// succeeded and has reported why not through the reporter when it did not.
// None of them throws: a failure of any kind, running out of memory
// included, is one file's failure.
#pragma once

#include <string>

#include "cmd/file_result.h"
#include "cmd/reporter.h"
#include "cmd/settings.h"
#include "files/safe_output.h"

namespace zovik::command {

enum class job_outcome {
  succeeded,
  failed,    // and reported
  no_space,  // the disk or quota was full; not reported, the caller may try again
};

// What a failure for want of space is: reported like any other, or left to
// the caller, which tries the file again once the other jobs have finished
// and given back the space their temporary files held.
enum class full_disk { report, try_again };

// Each fills in `result` what it knows of the output and, when it fails,
// the reason it reported; the status is the caller's to set.
job_outcome encode_file(const std::string& input, const std::string& output, const settings& how, reporter& report,
                        full_disk on_full, file_result& result) noexcept;
job_outcome decode_file(const std::string& input, const std::string& output, const settings& how, reporter& report,
                        full_disk on_full, file_result& result) noexcept;
// Prints the header's values and whether the stream is complete, as text
// or, with --json, as a JSON object.
bool show_info(const std::string& input, const settings& how, reporter& report) noexcept;
// Checks the stream is complete; prints "FILE: ok" unless quiet.
bool test_file(const std::string& input, const settings& how, reporter& report) noexcept;

// How messages call a file: "standard input" for "-".
std::string display_name(const std::string& name);

// Reports the exception being handled under the file's name (or the name
// the failure is about), unless it is a full disk to be tried again. A
// failure of the output's file handling is told in the command's words.
// The reason reported goes to `reason` too when given (with the name it is
// about when that is not the input's).
job_outcome report_failure(const std::string& input, reporter& report, full_disk on_full,
                           std::string* reason = nullptr) noexcept;

// Runs one file's `job`, reporting whatever it throws. The job is taken as
// it is, not wrapped in anything that could itself fail to be built.
template <typename Job>
job_outcome run_reported(const std::string& input, reporter& report, Job&& job,
                         full_disk on_full = full_disk::report, std::string* reason = nullptr) noexcept {
  try {
    job();
    return job_outcome::succeeded;
  } catch (...) {
    return report_failure(input, report, on_full, reason);
  }
}

// Why a .zk7 header that zovik_read_info refused with `status` is unusable.
std::string header_problem(int status);

// Refuses an output that is the input itself, also under another name.
void check_not_same_file(const std::string& input, const std::string& output);

// The output `name`, or standard output for "-" (refused when it is a
// terminal); an existing file is replaced only with `overwrite`. Throws.
files::safe_output open_output(const std::string& name, bool overwrite);

}  // namespace zovik::command
