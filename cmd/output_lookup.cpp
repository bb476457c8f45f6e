/*
 * Calls lstat on each named output in turn, skipping "-", and drops both result and error.
 */
#include "cmd/output_lookup.h"

#include <sys/stat.h>

namespace zovik::command {

void look_up_outputs_beforehand(const std::vector<std::string>& outputs) {
  for (const std::string& output : outputs) {
    if (output == "-") continue;
    struct stat ignored {};
    static_cast<void>(lstat(output.c_str(), &ignored));
  }
}

}  // namespace zovik::command
