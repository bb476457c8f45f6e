// A shared library opened when a run first needs it. The libraries for
// other sound formats, for resampling and for checksums serve only some
// runs, and linking them (with the dozen libraries they bring) would load
// them at every start, which costs more than encoding a short file.
#pragma once

#include <string>

namespace zovik::command {

class shared_library {
 public:
  // Opens the library by its soname, or throws a conversion_error that
  // names it and says why it cannot be loaded. The library stays loaded
  // for the rest of the run: the functions found in it are kept.
  explicit shared_library(const char* soname);

  // Sets `function` to the library's function `name`, or throws.
  template <typename Function>
  void find(const char* name, Function*& function) const {
    function = reinterpret_cast<Function*>(address_of(name));
  }

 private:
  void* address_of(const char* name) const;

  std::string soname_;
  void* handle_;
};

}  // namespace zovik::command
