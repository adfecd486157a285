#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// What a bounded run of a child left.
struct BoundedRunResult {
  bool started = false;
  // The child closed its output before the deadline: `output` is complete
  // (up to the limit).
  bool outputComplete = false;
  // The child ended on its own before the deadline, with this wait status.
  bool exited = false;
  int status = -1;
  // The last bytes of what the child wrote, at most the limit.
  std::string output;

  bool Succeeded() const;
};

// Where a bounded run sends the child's standard error.
enum class ChildErrors { Discard, WithOutput };

// Runs argv (argv[0] is the program, looked up in PATH when it has no
// slash) to its end on the calling thread, never through a shell, with its
// standard input closed. It waits at most `timeout` in all; a child still
// running then is killed with the helpers it started (its process group).
// Only the last `keep` bytes of its output are held, however much it writes.
BoundedRunResult RunBounded(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                            std::size_t keep, ChildErrors errors = ChildErrors::Discard);
