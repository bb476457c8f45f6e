// Looking up every output once before the workers of -j start, one after
// another, with nothing decided from the answers.
//
// A name that a directory does not hold yet is looked up under the
// directory's lock, in a search of its entries, and each worker that names
// a finished output takes that lock exclusively: with many workers writing
// into one directory, the lookups and the links wait on each other, and
// every file costs more processor time than with one worker. Looked up
// here, the answer "not there" is cached by the system, so that the
// workers' own lookups, and the link that names the output, find it
// without searching the directory again.
#pragma once

#include <string>
#include <vector>

namespace zovik::command {

void look_up_outputs_beforehand(const std::vector<std::string>& outputs);

}  // namespace zovik::command
