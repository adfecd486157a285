#pragma once
#include <chrono>
#include <cstddef>

#include "system/process/child_command.h"
#include "system/process/child_result.h"

// Where a bounded run sends the child's standard error.
enum class ChildErrors { Discard, WithOutput };

// Runs `command` to its end on the calling thread. It waits at most
// `timeout` in all; a child still running then is killed with the helpers it
// started (it always leads a process group of its own). Only the last `keep`
// bytes of its output are held, however much it writes.
ChildResult RunBounded(const ChildCommand& command, std::chrono::milliseconds timeout, std::size_t keep,
                       ChildErrors errors = ChildErrors::Discard);
