// Preloaded into a program under test: linkat refuses to link an open file
// by its descriptor alone (AT_EMPTY_PATH), with ENOENT, as a kernel does
// that allows it only to the privileged; every other link is made. Each
// refusal appends one line to the file named by ZOVIK_REFUSED_LINKS.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern "C" int linkat(int from_directory, const char* from, int to_directory, const char* to, int flags) {
  if ((flags & AT_EMPTY_PATH) != 0) {
    if (const char* record = std::getenv("ZOVIK_REFUSED_LINKS")) {
      if (std::FILE* file = std::fopen(record, "a")) {
        std::fputs("refused\n", file);
        std::fclose(file);
      }
    }
    errno = ENOENT;
    return -1;
  }
  using function = int (*)(int, const char*, int, const char*, int);
  const auto real = reinterpret_cast<function>(dlsym(RTLD_NEXT, "linkat"));
  if (real == nullptr) std::abort();
  return real(from_directory, from, to_directory, to, flags);
}
