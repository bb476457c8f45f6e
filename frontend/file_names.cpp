/*
 * Completes a file name that lacks an extension: "a.b/song" with "wave" becomes "a.b/song.wav",
 * while ".song" stays as it is.
 */
#include "frontend/file_names.h"

#include <filesystem>

namespace zovik {

bool set_default_extension(std::string& name, const char* extension) {
  const std::string last_component = std::filesystem::path(name).filename().string();
  if (last_component.find('.') != std::string::npos) return false;
  name += '.';
  name += std::string(extension).substr(0, 3);
  return true;
}

}  // namespace zovik
