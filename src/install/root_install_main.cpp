// The program that pkexec runs as root to install the CSP for the wizard.
#include <string>
#include <vector>

#include "install/root_install.h"
#include "install/root_program.h"
#include "install/root_start.h"

int main(int argc, char** argv) {
  const auto start = RootStart::Ready(root_program::kCspFileName);
  if (!start) return root_program::kUsageStatus;
  return RootInstall(start->caller, start->ownDir).Run(std::vector<std::string>(argv + 1, argv + argc));
}
