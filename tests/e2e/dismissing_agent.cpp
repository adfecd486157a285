#include "e2e/dismissing_agent.h"

#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "e2e/test_machine.h"
#include "harness/wait.h"

namespace qvtest {

DismissingAgent::DismissingAgent() {
  const std::string pid = FirstLine(Machine({"start-agent", std::to_string(getpid()), Record()}));
  pid_ = pid.empty() ? 0 : std::stoi(pid);
  EXPECT_GT(pid_, 0) << "no agent started";
}

DismissingAgent::~DismissingAgent() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Not this process's child: gone once the sandbox's first process has
  // reaped it.
  EXPECT_TRUE(WaitFor("the polkit agent to end", [&] { return kill(pid_, 0) != 0; }, 10s));
}

std::string DismissingAgent::Record() { return Env("HOME") + "/agent.log"; }

}  // namespace qvtest
