/*
 * Resolves nettle's three hashing functions by name into one table, kept in a function-local
 * static so that concurrent first callers wait for a single load.
 */
#include "cmd/sha256_library.h"

#include "cmd/shared_library.h"

namespace zovik::command {

const sha256_functions& sha256() {
  static const sha256_functions functions = [] {
    const shared_library library(ZOVIK_NETTLE_SONAME);
    sha256_functions found{};
    library.find("nettle_sha256_init", found.init);
    library.find("nettle_sha256_update", found.update);
    library.find("nettle_sha256_digest", found.digest);
    return found;
  }();
  return functions;
}

}  // namespace zovik::command
