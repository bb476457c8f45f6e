#include "cmd/conversion_error.h"

#include <cstring>

namespace zovik::command {

void fail_with_errno(const std::string& what, int error, std::optional<std::string> file) {
  // strerror_r's GNU form returns the text, which may or may not be the buffer.
  char buffer[256];
  const char* text = strerror_r(error, buffer, sizeof buffer);
  throw conversion_error(what + ": " + text, std::move(file));
}

}  // namespace zovik::command
