/*
 * Makes the directories of a batch in one pass and returns one problem text per output, in the
 * same order, empty where nothing went wrong. The top directory is tried first, and its failure is
 * given to every output; the others are then made one by one as the outputs name them.
 */
#include "cmd/output_directories.h"

#include <filesystem>
#include <map>

#include "common/path_parts.h"

namespace zovik::command {

namespace {

// Why `directory` cannot be made, reported; nothing when it is there.
std::string make_directory(const std::string& directory, reporter& report) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (!error) return {};
  const std::string reason = "cannot create the directory: " + error.message();
  report.error(directory, reason);
  return directory + ": " + reason;
}

}  // namespace

std::vector<std::string> make_output_directories(const std::vector<std::string>& outputs, const std::string& top,
                                                 reporter& report) {
  std::vector<std::string> problems(outputs.size());
  if (outputs.empty() || top.empty()) return problems;
  // When the top cannot be had, no directory below it can either.
  if (const std::string problem = make_directory(top, report); !problem.empty()) {
    problems.assign(outputs.size(), problem);
    return problems;
  }
  // Keyed by the directory's text, with the problem or an empty string as the value, so a failure
  // is remembered just as a success is.
  std::map<std::string, std::string> made;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i] == "-") continue;
    const std::string directory = directory_of(outputs[i]);
    auto found = made.find(directory);
    if (found == made.end()) found = made.emplace(directory, make_directory(directory, report)).first;
    problems[i] = found->second;
  }
  return problems;
}

}  // namespace zovik::command
