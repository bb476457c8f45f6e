// zovik: the command for many files, pipes and today's sound formats,
// beside the two historical programs zovik401 and zovik402.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "cmd/batch_file.h"
#include "cmd/batch_records.h"
#include "cmd/checksum_check.h"
#include "cmd/command_line.h"
#include "cmd/conversion_error.h"
#include "cmd/file_list.h"
#include "cmd/job_pool.h"
#include "cmd/jobs.h"
#include "cmd/output_directories.h"
#include "cmd/output_lookup.h"
#include "cmd/output_names.h"
#include "cmd/reporter.h"
#include "cmd/shown_name.h"
#include "cmd/summary.h"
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

// The problem with the records a run keeps, given its outputs, or nothing.
std::optional<std::string> record_problem(const settings& how, const std::vector<std::string>& outputs) {
  const bool output_to_pipe = std::count(outputs.begin(), outputs.end(), "-") > 0;
  if (how.checksums && output_to_pipe)
    return "--checksums records files by name, and standard output has none (use -o)";
  if (output_to_pipe && (how.report == "-" || how.checksums == "-"))
    return "standard output cannot take both an output and a record";
  if (how.report && how.report == how.checksums) return "--report and --checksums need files of their own";
  return std::nullopt;
}

// Refuses what no conversion can do: one output for several inputs,
// standard input or output twice, two conversions writing one file.
bool check_plan(const settings& how, const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  const auto complain = [](const std::string& text) {
    std::fprintf(stderr, "zovik: %s\n", text.c_str());
    return false;
  };
  if (how.output && inputs.size() > 1) return complain("-o names one output, but several files were given (use -d)");
  if (how.output && how.directory) return complain("-o and -d cannot be used together");
  const auto read_from_pipe = std::count(inputs.begin(), inputs.end(), "-") + (how.files_from == "-" ? 1 : 0);
  if (read_from_pipe > 1) return complain("standard input can be read only once");
  if (std::count(outputs.begin(), outputs.end(), "-") > 1) return complain("only one output can go to standard output");
  if (const auto problem = record_problem(how, outputs)) return complain(*problem);
  if (const auto twice = output_named_twice(outputs))
    return complain("two inputs would both be written to " + shown_name(*twice, stderr) +
                    " (use -o or -d for one of them)");
  return true;
}

int convert_all(const settings& how) {
  const bool encoding = how.what == action::encode;
  reporter report(!how.quiet && isatty(STDERR_FILENO));
  const std::optional<gathered_inputs> gathered = gather_inputs(how, report);
  if (!gathered) return 1;
  std::vector<std::string> inputs;
  std::vector<std::string> placed;
  for (const input_file& file : gathered->files) {
    inputs.push_back(file.name);
    placed.push_back(file.placed);
  }
  output_naming naming{encoding ? ".zk7" : ".wav", how.output, how.directory};
  const std::vector<std::string> outputs = output_names(inputs, placed, naming);
  if (inputs.empty()) {
    report.note("no files to convert");
    return 1;
  }
  if (!check_plan(how, inputs, outputs)) return usage_error;
  // The directories first: a record may be meant to go in one of them.
  const std::vector<std::string> unreachable = how.directory ? make_output_directories(outputs, *how.directory, report)
                                                             : std::vector<std::string>(outputs.size());
  const std::unique_ptr<batch_records> records = batch_records::open(how, report);
  if (!records) return 1;
  std::vector<file_result> results(inputs.size());
  const auto convert = [&](std::size_t i, full_disk on_full) {
    const job_outcome outcome = run_batch_file(how, inputs[i], outputs[i], unreachable[i], report, on_full, results[i]);
    if (outcome != job_outcome::no_space) records->add(inputs[i], outputs[i], results[i]);
    return outcome;
  };
  // Jobs side by side each hold a growing temporary file, so on a nearly
  // full disk they can all run out of space where one at a time most would
  // fit. A job that ran out beside others is tried once more at the end,
  // alone, with the space the others have finished or given back; standard
  // input cannot be read a second time.
  const bool side_by_side = how.jobs > 1 && inputs.size() > 1;
  if (side_by_side) look_up_outputs_beforehand(outputs);
  std::vector<job_outcome> outcomes(inputs.size(), job_outcome::failed);
  run_tasks(inputs.size(), how.jobs, [&](std::size_t i) {
    const bool again = side_by_side && inputs[i] != "-";
    outcomes[i] = convert(i, again ? full_disk::try_again : full_disk::report);
  });
  for (std::size_t i = 0; i < outcomes.size(); ++i)
    if (outcomes[i] == job_outcome::no_space) outcomes[i] = convert(i, full_disk::report);
  if (const auto summary = run_summary(results, encoding ? "encoded" : "decoded", how.quiet)) report.note(*summary);
  const bool all_done = std::none_of(results.begin(), results.end(),
                                     [](const file_result& result) { return result.status == file_status::failed; });
  return all_done && gathered->complete ? 0 : 1;
}

int inspect_all(const settings& how) {
  reporter report(false);
  const std::optional<gathered_inputs> gathered = gather_inputs(how, report);
  if (!gathered) return 1;
  std::vector<file_result> results;
  for (const input_file& file : gathered->files) {
    const bool good = how.what == action::info ? show_info(file.name, how, report) : test_file(file.name, how, report);
    results.push_back(result_of(good ? file_status::converted : file_status::failed));
  }
  const bool record_whole = !how.checksums || check_record(*how.checksums, how, report, results);
  if (how.what == action::test)
    if (const auto summary = run_summary(results, "ok", how.quiet)) report.note(*summary);
  const bool all_good = std::none_of(results.begin(), results.end(),
                                     [](const file_result& result) { return result.status == file_status::failed; });
  return all_good && record_whole && gathered->complete ? 0 : 1;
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
