// zovik test --checksums RECORD: every file a checksum record lists is
// checked against it, each problem named with its file: missing, its size
// changed (when the record notes sizes), its digest changed, and, for a
// .zk7 stream, a stream that ends early. Names are taken as the record
// gives them, from the current directory, as `sha256sum -c` takes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cmd/file_result.h"
#include "cmd/reporter.h"
#include "cmd/settings.h"

namespace zovik::command {

// What is wrong with a listed file, in the words of the messages ("missing",
// "digest changed", ...), or nothing when it is as recorded.
struct listed_file {
  std::string name;
  std::string digest;
  std::optional<std::uint64_t> size;
};
std::string listed_file_problem(const listed_file& file);

// Checks every file `record` lists ("-": standard input), printing
// "NAME: ok" for each good one unless quiet, and adds one result for each.
// Returns whether the record itself was whole: readable, listing at least
// one file, and every line a checksum, a comment or empty (each other line
// is reported).
bool check_record(const std::string& record, const settings& how, reporter& report, std::vector<file_result>& results);

}  // namespace zovik::command
