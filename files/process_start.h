// What a program sets up before it opens any file.
#pragma once

namespace zovik::files {

// Descriptors 0 to 2 that the caller left closed are opened on /dev/null:
// otherwise the first files the program opens would take their numbers, and
// progress text or a message for standard error would land in an output
// file. A write beyond the file size limit is made to fail like any other
// write (and so be reported, its temporary file removed) rather than end
// the process.
void prepare_process();

}  // namespace zovik::files
