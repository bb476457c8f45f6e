// zovik: the command for many files, pipes and today's sound formats,
// beside the two historical programs zovik401 and zovik402.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <vector>

#include "cmd/command_line.h"
#include "cmd/conversion_error.h"
#include "cmd/job_pool.h"
#include "cmd/jobs.h"
#include "cmd/output_names.h"
#include "cmd/reporter.h"
#include "cmd/shown_name.h"
#include "files/interrupt_cleanup.h"
#include "files/process_start.h"

namespace zovik::command {

namespace {

constexpr int usage_error = 2;

// The first output name given twice (a.wav and a.flac both make a.zk7),
// spelled differently or not, or nothing.
std::optional<std::string> output_named_twice(const std::vector<std::string>& outputs) {
  std::map<std::filesystem::path, std::string> seen;
  for (const std::string& output : outputs) {
    if (output == "-") continue;
    std::error_code ignored;
    const std::filesystem::path where = std::filesystem::absolute(output, ignored).lexically_normal();
    if (!seen.emplace(where, output).second) return output;
  }
  return std::nullopt;
}

// Refuses what no conversion can do: one output for several inputs,
// standard input or output twice, two conversions writing one file.
bool check_plan(const settings& how, const std::vector<std::string>& outputs) {
  const auto complain = [](const std::string& text) {
    std::fprintf(stderr, "zovik: %s\n", text.c_str());
    return false;
  };
  if (how.output && how.files.size() > 1) return complain("-o names one output, but several files were given (use -d)");
  if (how.output && how.directory) return complain("-o and -d cannot be used together");
  if (std::count(how.files.begin(), how.files.end(), "-") > 1) return complain("standard input can be read only once");
  if (std::count(outputs.begin(), outputs.end(), "-") > 1) return complain("only one output can go to standard output");
  if (const auto twice = output_named_twice(outputs))
    return complain("two inputs would both be written to " + shown_name(*twice, stderr) +
                    " (use -o or -d for one of them)");
  return true;
}

int convert_all(const settings& how) {
  const bool encoding = how.what == action::encode;
  output_naming naming{encoding ? ".zk7" : ".wav", how.output, how.directory};
  const std::vector<std::string> outputs = output_names(how.files, naming);
  if (!check_plan(how, outputs)) return usage_error;
  reporter report(!how.quiet && isatty(STDERR_FILENO));
  const auto convert = [&](std::size_t i, full_disk on_full) {
    return encoding ? encode_file(how.files[i], outputs[i], how, report, on_full)
                    : decode_file(how.files[i], outputs[i], how, report, on_full);
  };
  // Jobs side by side each hold a growing temporary file, so on a nearly
  // full disk they can all run out of space where one at a time most would
  // fit. A job that ran out beside others is tried once more at the end,
  // alone, with the space the others have finished or given back; standard
  // input cannot be read a second time.
  const bool side_by_side = how.jobs > 1 && how.files.size() > 1;
  std::vector<job_outcome> outcomes(how.files.size(), job_outcome::failed);
  run_tasks(how.files.size(), how.jobs, [&](std::size_t i) {
    const bool again = side_by_side && how.files[i] != "-";
    outcomes[i] = convert(i, again ? full_disk::try_again : full_disk::report);
  });
  for (std::size_t i = 0; i < outcomes.size(); ++i)
    if (outcomes[i] == job_outcome::no_space) outcomes[i] = convert(i, full_disk::report);
  return std::all_of(outcomes.begin(), outcomes.end(), [](job_outcome o) { return o == job_outcome::succeeded; }) ? 0
                                                                                                                  : 1;
}

int inspect_all(const settings& how) {
  reporter report(false);
  bool all_good = true;
  for (const std::string& file : how.files)
    all_good = (how.what == action::info ? show_info(file, how, report) : test_file(file, how, report)) && all_good;
  return all_good ? 0 : 1;
}

}  // namespace

}  // namespace zovik::command

int main(int argc, char** argv) {
  using namespace zovik::command;
  zovik::files::prepare_process();
  // Every job reports its own failures; what is left is the command line
  // and the plan, before any output exists.
  try {
    int status = 0;
    const std::optional<settings> how = parse_command_line(argc, argv, &status);
    if (!how) return status;
    zovik::files::install_interrupt_cleanup();
    if (how->what == action::info || how->what == action::test) return inspect_all(*how);
    return convert_all(*how);
  } catch (const std::bad_alloc&) {
    report_no_memory();
    return 1;
  }
}
