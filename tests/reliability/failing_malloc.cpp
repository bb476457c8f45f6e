// Preloaded into a program under test: fails exactly one chosen allocation
// of its run, counting from the start of main, so that a test can fail each
// allocation in turn. Settings, from the environment:
//   ZOVIK_FAIL_ALLOC=k    the k-th allocation returns null with ENOMEM
//   ZOVIK_ALLOC_COUNT=f   when main returns, the number of allocations it
//                         made is written to the file f
// Allocations before main (the loader's, the runtime's) always succeed:
// failures there are not the program's to handle.
#include <dlfcn.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

using main_function = int (*)(int, char**, char**);
using start_function = int (*)(main_function, int, char**, void (*)(), void (*)(), void (*)(), void*);

main_function real_main = nullptr;
bool armed = false;
unsigned long calls = 0;
unsigned long fail_at = 0;  // 0: none fails

bool this_one_fails() {
  if (!armed) return false;
  ++calls;
  if (calls != fail_at) return false;
  errno = ENOMEM;
  return true;
}

int counted_main(int argc, char** argv, char** envp) {
  const char* chosen = std::getenv("ZOVIK_FAIL_ALLOC");
  fail_at = chosen != nullptr ? std::strtoul(chosen, nullptr, 10) : 0;
  armed = true;
  const int status = real_main(argc, argv, envp);
  armed = false;
  if (const char* report = std::getenv("ZOVIK_ALLOC_COUNT")) {
    if (std::FILE* file = std::fopen(report, "w")) {
      std::fprintf(file, "%lu\n", calls);
      std::fclose(file);
    }
  }
  return status;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return this_one_fails() ? nullptr : __libc_malloc(size); }
void* calloc(std::size_t count, std::size_t size) { return this_one_fails() ? nullptr : __libc_calloc(count, size); }
void* realloc(void* block, std::size_t size) { return this_one_fails() ? nullptr : __libc_realloc(block, size); }
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return this_one_fails() ? nullptr : __libc_memalign(alignment, size);
}
int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
  if (this_one_fails()) return ENOMEM;
  *block = __libc_memalign(alignment, size);
  return *block != nullptr ? 0 : ENOMEM;
}

int __libc_start_main(main_function main, int argc, char** argv, void (*init)(), void (*fini)(), void (*rtld_fini)(),
                      void* stack_end) {
  real_main = main;
  const auto real_start = reinterpret_cast<start_function>(dlsym(RTLD_NEXT, "__libc_start_main"));
  return real_start(counted_main, argc, argv, init, fini, rtld_fini, stack_end);
}

}  // extern "C"
