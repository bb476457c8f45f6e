/*
 * Turns a stream's summary, or an error, into one line of JSON. Both public functions build an
 * ordered object, which keeps its keys in the order written here, and line_of() prints it.
 */
#include "cmd/info_json.h"

#include <nlohmann/json.hpp>

namespace zovik::command {

namespace {

nlohmann::ordered_json number_or_null(const std::optional<double>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

std::string line_of(const nlohmann::ordered_json& object) {
  // The indent of -1 keeps the object on one line, and a newline inside a string is escaped. The
  // replace handler matters because dump() would otherwise throw on invalid UTF-8.
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string json_line(const stream_summary& summary) {
  return line_of({{"file", summary.file},
                  {"rate", summary.sample_rate},
                  {"samples", summary.samples},
                  {"duration", number_or_null(summary.duration)},
                  {"window", summary.window_size},
                  {"complete", summary.complete},
                  {"blocks", summary.blocks},
                  {"declared_blocks", summary.declared_blocks},
                  {"bytes", summary.bytes},
                  {"bit_rate", number_or_null(summary.bit_rate)}});
}

std::string json_error_line(const std::string& file, const std::string& error) {
  return line_of({{"file", file}, {"error", error}});
}

}  // namespace zovik::command
