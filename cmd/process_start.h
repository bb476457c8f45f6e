// What the process sets up before it reads its command line.
#pragma once

namespace zovik::command {

// Descriptors 0 to 2 that the caller left closed are opened on /dev/null:
// otherwise the first files a job opens would take their numbers, and a
// message for standard error would land in another job's output. A write
// beyond the file size limit is made to fail like any other write (and so
// be reported, its temporary file removed) rather than end the process.
void prepare_process();

}  // namespace zovik::command
