/*
 * Binds libsoxr's functions by symbol name at run time; a missing symbol throws from find, so a
 * table with gaps is never returned.
 */
#include "cmd/soxr_library.h"

#include "cmd/shared_library.h"

namespace zovik::command {

const soxr_functions& soxr() {
  static const soxr_functions functions = [] {
    const shared_library library(ZOVIK_SOXR_SONAME);
    soxr_functions found{};
    library.find("soxr_create", found.create);
    library.find("soxr_process", found.process);
    // The member is destroy since delete is a C++ keyword.
    library.find("soxr_delete", found.destroy);
    library.find("soxr_io_spec", found.io_spec);
    library.find("soxr_quality_spec", found.quality_spec);
    library.find("soxr_runtime_spec", found.runtime_spec);
    return found;
  }();
  return functions;
}

}  // namespace zovik::command
