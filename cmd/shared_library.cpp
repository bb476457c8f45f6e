#include "cmd/shared_library.h"

#include <dlfcn.h>

#include "cmd/conversion_error.h"

namespace zovik::command {

namespace {

// What the dynamic linker said went wrong; it may have had no memory to
// say it.
std::string last_failure() {
  const char* said = dlerror();
  return said != nullptr ? said : "the dynamic linker gives no reason";
}

}  // namespace

shared_library::shared_library(const char* soname) : soname_(soname), handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) throw conversion_error("cannot load " + soname_ + ", which this needs (" + last_failure() + ")");
}

void* shared_library::address_of(const char* name) const {
  dlerror();
  void* address = dlsym(handle_, name);
  if (address == nullptr)
    throw conversion_error(soname_ + " lacks " + name + ", which this needs (" + last_failure() + ")");
  return address;
}

}  // namespace zovik::command
