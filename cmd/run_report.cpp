/*
 * Turns one file's result into a JSON line and appends it to the report. The line is built before
 * the lock is taken, so jobs wait for each other only while appending. The keys come out in the
 * order they are assigned, because the record type keeps insertion order.
 */
#include "cmd/run_report.h"

#include <nlohmann/json.hpp>

namespace zovik::command {

namespace {

using record = nlohmann::ordered_json;

const char* status_name(action what, file_status status) {
  switch (status) {
    case file_status::converted: return what == action::encode ? "encoded" : "decoded";
    case file_status::ended_early: return "ended_early";
    case file_status::skipped: return "skipped";
    case file_status::failed: return "failed";
  }
  return "failed";
}

record text_or_null(const std::string& text) { return text.empty() ? record() : record(text); }

}  // namespace

std::string report_line(action what, const std::string& input, const std::string& output, const file_result& result) {
  // A skipped or failed file has no output to measure, so its samples, duration and bytes become
  // null; a default-constructed record is JSON null.
  const bool made = result.status == file_status::converted || result.status == file_status::ended_early;
  record line;
  line["input"] = input;
  line["output"] = output;
  line["status"] = status_name(what, result.status);
  line["samples"] = made ? record(result.samples) : record();
  line["duration"] = made && result.rate > 0 ? record(static_cast<double>(result.samples) / result.rate) : record();
  line["bytes"] = made ? record(result.bytes) : record();
  line["seconds"] = result.seconds;
  line["warning"] = text_or_null(result.warning);
  line["error"] = text_or_null(result.error);
  // The default error handler would throw on a name that is not UTF-8; the indent of -1 keeps the
  // object on one line.
  return line.dump(-1, ' ', false, record::error_handler_t::replace) + "\n";
}

void run_report::add(action what, const std::string& input, const std::string& output, const file_result& result) {
  const std::string line = report_line(what, input, output, result);
  std::lock_guard<std::mutex> hold(mutex_);
  file_.append(line);
}

}  // namespace zovik::command
