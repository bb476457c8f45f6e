// What a batch writes down besides its outputs: the checksum record
// (--checksums) and the report (--report), each added to as a file
// finishes. A file whose entry a record cannot take fails, with the
// record's reason.
#pragma once

#include <memory>
#include <string>

#include "cmd/checksum_record.h"
#include "cmd/file_result.h"
#include "cmd/reporter.h"
#include "cmd/run_report.h"
#include "cmd/settings.h"

namespace zovik::command {

class batch_records {
 public:
  // The records `how` asks for, opened; null when one cannot be
  // (reported).
  static std::unique_ptr<batch_records> open(const settings& how, reporter& report) noexcept;

  // Records a file that has finished. Any job may call it.
  void add(const std::string& input, const std::string& output, file_result& result) noexcept;

 private:
  batch_records(action what, reporter& report) : what_(what), report_(report) {}

  const action what_;
  reporter& report_;
  std::unique_ptr<checksum_record> checksums_;
  std::unique_ptr<run_report> lines_;
};

}  // namespace zovik::command
