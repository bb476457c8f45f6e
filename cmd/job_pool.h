// Runs `count` independent tasks on up to `workers` threads, each task on
// one thread, taken in order as threads come free. Tasks must not throw;
// when no thread can be started, the caller's own runs them all.
#pragma once

#include <cstddef>
#include <functional>

namespace zovik::command {

void run_tasks(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task);

}  // namespace zovik::command
