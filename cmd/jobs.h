// One conversion or inspection of one file. Each returns whether it
// succeeded and has reported why not through the reporter when it did not.
#pragma once

#include <functional>
#include <string>

#include "cmd/reporter.h"
#include "cmd/settings.h"
#include "files/safe_output.h"

namespace zovik::command {

bool encode_file(const std::string& input, const std::string& output, const settings& how, reporter& report);
bool decode_file(const std::string& input, const std::string& output, const settings& how, reporter& report);
// Prints the header's values and whether the stream is complete.
bool show_info(const std::string& input, reporter& report);
// Checks the stream is complete; prints "FILE: ok" unless quiet.
bool test_file(const std::string& input, const settings& how, reporter& report);

// How messages call a file: "standard input" for "-".
std::string display_name(const std::string& name);

// Runs one file's `job`; when it throws, reports why under the file's
// name (or the name the failure is about) and returns false. A failure of
// the output's file handling is told in the command's words.
bool run_reported(const std::string& input, reporter& report, const std::function<void()>& job);

// Why a .zk7 header that zovik_read_info refused with `status` is unusable.
std::string header_problem(int status);

// Refuses an output that is the input itself, also under another name.
void check_not_same_file(const std::string& input, const std::string& output);

// The output `name`, or standard output for "-" (refused when it is a
// terminal); an existing file is replaced only with `overwrite`. Throws.
files::safe_output open_output(const std::string& name, bool overwrite);

}  // namespace zovik::command
