/*
 * Opens the records a batch asks for and adds finished files to them. Both functions are noexcept,
 * so the calls that may throw run inside run_reported, which gives back an outcome. A record not
 * asked for stays a null pointer and is passed over.
 */
#include "cmd/batch_records.h"

#include <new>

#include "cmd/conversion_error.h"
#include "cmd/jobs.h"

namespace zovik::command {

std::unique_ptr<batch_records> batch_records::open(const settings& how, reporter& report) noexcept {
  std::unique_ptr<batch_records> records(new (std::nothrow) batch_records(how.what, report));
  if (!records) {
    report_no_memory();
    return nullptr;
  }
  // A failure to open names its record.
  const job_outcome opened = run_reported(how.checksums.value_or(how.report.value_or("")), report, [&] {
    if (how.checksums) records->checksums_ = std::make_unique<checksum_record>(*how.checksums);
    if (how.report) records->lines_ = std::make_unique<run_report>(*how.report);
  });
  return opened == job_outcome::succeeded ? std::move(records) : nullptr;
}

void batch_records::add(const std::string& input, const std::string& output, file_result& result) noexcept {
  // Only a file with an output has a sum to record; a skipped or failed one goes to the report
  // alone.
  const bool made = result.status == file_status::converted || result.status == file_status::ended_early;
  if (checksums_ && made &&
      run_reported(input, report_, [&] { checksums_->add(output, result.bytes, result.digest); }, full_disk::report,
                   &result.error) != job_outcome::succeeded)
    result.status = file_status::failed;
  // Comes second, so that the report line shows a file the checksum record could not take as
  // failed.
  if (lines_ && run_reported(input, report_, [&] { lines_->add(what_, input, output, result); }, full_disk::report,
                             &result.error) != job_outcome::succeeded)
    result.status = file_status::failed;
}

}  // namespace zovik::command
