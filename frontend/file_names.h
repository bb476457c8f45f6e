#pragma once

#include <string>

namespace zovik {

// Appends "." and at most the first three characters of `extension` when the
// last component of `name` has no "." in it; the directory part does not
// count. Returns true when it appended.
bool set_default_extension(std::string& name, const char* extension);

}  // namespace zovik
