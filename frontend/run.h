#pragma once

#include "frontend/messages.h"

namespace zovik {

// The whole program behind main(): prints the banner, reads the command line,
// opens the files, runs the encoder or the decoder and closes the files.
// Returns the exit status: 0 for a run that did its job, 1 otherwise.
int run(int argc, char** argv, deliverable which);

}  // namespace zovik
