// The hint for a step that root did not carry out, read from the step's
// log as it reaches the window: the lines around the telling one vary.
#include <string>

#include <gtest/gtest.h>

#include "core/privilege_hint.h"
#include "harness/case_name.h"
#include "install/root_program.h"

namespace {

struct HintCase {
  const char* name;
  std::string log;
  // How the hint begins; empty: no hint.
  std::string hint;
};

const std::string kDismissed = "The administrator password prompt was closed, so nothing was installed.";
const std::string kRefused = "Your account is not allowed to install software as administrator.";
const std::string kNoAgent = "No authentication agent is running on this desktop";
const std::string kArchiveChanged = "The archive changed after its integrity check, so nothing was installed from it";
const std::string kPackageChanged = "The browser package changed after it was downloaded, so it was not installed";

const HintCase kHints[] = {
    {"PromptDismissed", "Error executing command as another user: Request dismissed\n", kDismissed},
    {"PromptDismissedAmidTheLog",
     "Current command:\npkexec /usr/lib/qvmaster/qvmaster-root-install install-csp\n"
     "Error executing command as another user: Request dismissed\nexit status 126\n",
     kDismissed},
    {"NotAuthorized",
     "Error executing command as another user: Not authorized\n\nThis incident has been reported.\n", kRefused},
    {"NoTextualAgent",
     "Error creating textual authentication agent: Error opening current controlling terminal for the process "
     "(`/dev/tty'): No such device or address\n",
     kNoAgent},
    {"NoAgentFound", "==== AUTHENTICATING FOR org.freedesktop.policykit.exec ====\nNo authentication agent found.\n",
     kNoAgent},
    {"ArchiveChanged", std::string("Current command:\n") + root_program::kArchiveChanged + "\n", kArchiveChanged},
    {"PackageChanged", std::string(root_program::kPackageChanged) + ": /tmp/yandex.deb\n", kPackageChanged},
    // The prompt's answer comes before anything root would have said.
    {"DismissedBeforeChanged",
     std::string(root_program::kArchiveChanged) + "\nError executing command as another user: Request dismissed\n",
     kDismissed},
    {"OrdinaryFailure", "Current command:\ntar xf a.tgz\ntar: a.tgz: Cannot open\n", ""},
    {"RefusalWithoutReason", "Error executing command as another user\n", ""},
    {"EmptyLog", "", ""},
};

class PrivilegeHintTest : public ::testing::TestWithParam<HintCase> {};

TEST_P(PrivilegeHintTest, NamesWhatStoppedTheStep) {
  const HintCase& c = GetParam();
  const std::string hint = PrivilegeHint(wxString::FromUTF8(c.log)).utf8_string();
  EXPECT_EQ(hint.substr(0, c.hint.size()), c.hint);
  EXPECT_EQ(hint.empty(), c.hint.empty()) << hint;
}

INSTANTIATE_TEST_SUITE_P(Logs, PrivilegeHintTest, ::testing::ValuesIn(kHints), CaseName());

}  // namespace
