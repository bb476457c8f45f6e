// The checksum record of a conversion (--checksums FILE): the size and
// SHA-256 of each output written, added as each output is finished. An
// existing record is added to, so that a run that was interrupted, or a
// re-run with --skip-existing, keeps the entries of what was finished
// before. An output written again (with -f) must not be listed twice, the
// old sum beside the new: its old entry goes, the record being written
// anew beside itself and renamed into place.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "cmd/appending_file.h"

namespace zovik::command {

class checksum_record {
 public:
  // Opens the record, "-" for standard output, and reads the names an
  // existing one lists. Throws conversion_error.
  explicit checksum_record(const std::string& name);

  // Any job may call it. Throws conversion_error naming the record.
  void add(const std::string& output, std::uint64_t size, const std::string& digest);

 private:
  void replace_entry(const std::string& output, const std::string& entry);

  appending_file file_;
  std::set<std::string> listed_;
  std::mutex mutex_;
};

}  // namespace zovik::command
