// The program that pkexec runs as root to install a browser package for
// the wizard.
#include <string>
#include <vector>

#include "install/root_browser.h"
#include "install/root_program.h"
#include "install/root_start.h"

int main(int argc, char** argv) {
  const auto start = RootStart::Ready(root_program::kBrowserFileName);
  if (!start) return root_program::kUsageStatus;
  return RootBrowser(start->caller).Run(std::vector<std::string>(argv + 1, argv + argc));
}
