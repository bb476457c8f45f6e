// The command line of `zovik`: a subcommand (encode, decode, info, test),
// its options and the files.
#pragma once

#include <optional>

#include "cmd/settings.h"

namespace zovik::command {

// The settings, or nothing when the program is to end at once with
// *status: 0 after --help or --version, 2 after a usage error (the
// message has been printed).
std::optional<settings> parse_command_line(int argc, char** argv, int* status);

}  // namespace zovik::command
