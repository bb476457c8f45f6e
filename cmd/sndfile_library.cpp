/*
 * Resolves the libsndfile functions into one static table, which later calls return without
 * another lookup.
 */
#include "cmd/sndfile_library.h"

#include "cmd/shared_library.h"

namespace zovik::command {

const sndfile_functions& sndfile() {
  static const sndfile_functions functions = [] {
    // This local goes away when the lambda returns, but shared_library has no destructor that
    // unloads, so the pointers stay valid.
    const shared_library library(ZOVIK_SNDFILE_SONAME);
    sndfile_functions found{};
    library.find("sf_open_fd", found.open_fd);
    library.find("sf_readf_int", found.readf_int);
    library.find("sf_readf_float", found.readf_float);
    library.find("sf_seek", found.seek);
    library.find("sf_error", found.error);
    library.find("sf_strerror", found.strerror);
    library.find("sf_close", found.close);
    return found;
  }();
  return functions;
}

}  // namespace zovik::command
