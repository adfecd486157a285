#pragma once
#include <sys/types.h>

#include <string>

namespace qvtest {

// A polkit agent for this process whose user dismisses each prompt; the
// prompts it saw are recorded in the file Record() names.
class DismissingAgent {
 public:
  // machine.py starts it, waits until it has registered and leaves it running.
  DismissingAgent();
  ~DismissingAgent();
  DismissingAgent(const DismissingAgent&) = delete;
  DismissingAgent& operator=(const DismissingAgent&) = delete;

  static std::string Record();

 private:
  pid_t pid_ = 0;
};

}  // namespace qvtest
