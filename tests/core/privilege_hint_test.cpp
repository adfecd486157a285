// The hint for a step that root did not carry out, read from the step's
// log as it reaches the window: the lines around the telling one vary. Each
// of root's refusals has a text of its own, in English and in Russian from
// the build's catalog.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/translation.h>

#include "core/privilege_hint.h"
#include "harness/case_name.h"
#include "install/root_program.h"

namespace {

struct HintCase {
  const char* name;
  std::string log;
  // How the hint begins in English and in Russian; empty: no hint.
  std::string hint;
  std::string russian;
};

const std::string kDismissed = "The administrator password prompt was closed, so nothing was installed.";
const std::string kRefused = "Your account is not allowed to install software as administrator.";
const std::string kNoAgent = "No authentication agent is running on this desktop";
const std::string kArchiveChanged = "The archive changed after its integrity check, so nothing was installed from it";
const std::string kUnchecked = "The archive could not be checked again as administrator";
const std::string kContents = "The archive's contents cannot be installed";
const std::string kNoCopy = "The administrator's copy of the download could not be made";
const std::string kPackageChanged = "The browser package changed after it was downloaded, so it was not installed";
const std::string kOtherPackage = "The downloaded package is not the browser that was chosen";

std::string Line(const root_program::Refusal& refusal) { return std::string(refusal.line) + "\n"; }

const HintCase kHints[] = {
    {"PromptDismissed", "Error executing command as another user: Request dismissed\n", kDismissed,
     "Окно запроса пароля администратора было закрыто"},
    {"PromptDismissedAmidTheLog",
     "Current command:\npkexec /usr/lib/qvmaster/qvmaster-root-install a.tgz\n"
     "Error executing command as another user: Request dismissed\nexit status 126\n",
     kDismissed, "Окно запроса пароля администратора было закрыто"},
    {"NotAuthorized",
     "Error executing command as another user: Not authorized\n\nThis incident has been reported.\n", kRefused,
     "Вашей учётной записи не разрешено"},
    {"NoTextualAgent",
     "Error creating textual authentication agent: Error opening current controlling terminal for the process "
     "(`/dev/tty'): No such device or address\n",
     kNoAgent, "На этом рабочем столе не запущен агент аутентификации"},
    {"NoAgentFound", "==== AUTHENTICATING FOR org.freedesktop.policykit.exec ====\nNo authentication agent found.\n",
     kNoAgent, "На этом рабочем столе не запущен агент аутентификации"},
    {"ArchiveChanged", "Current command:\n" + Line(root_program::kArchiveChanged), kArchiveChanged,
     "Архив изменился после проверки целостности"},
    // The wizard's own finding, before root is asked, reads the same.
    {"ArchiveChangedBeforeRoot", "/home/u/qvcsp.tgz\n" + Line(root_program::kArchiveChanged), kArchiveChanged,
     "Архив изменился после проверки целостности"},
    {"ArchiveUnchecked",
     "No integrity utility of root's own to check the archive with: /opt/qvcsp/bin/amd64/qvverify\n" +
         Line(root_program::kArchiveUnchecked),
     kUnchecked, "Архив не удалось повторно проверить от имени администратора"},
    {"ContentsRefused", "The archive holds dev, which is a device\n" + Line(root_program::kContentsRefused),
     kContents, "Содержимое архива нельзя установить"},
    {"NoCopy", "There is not enough free space in /var/tmp\n" + Line(root_program::kNoCopy), kNoCopy,
     "Не удалось сделать копию загруженного файла"},
    {"PackageChanged", Line(root_program::kPackageChanged), kPackageChanged,
     "Пакет браузера изменился после скачивания"},
    {"OtherPackage", "The package is bash 5.2 for amd64\n" + Line(root_program::kOtherPackage), kOtherPackage,
     "Загруженный пакет — не тот браузер"},
    // The prompt's answer comes before anything root would have said.
    {"DismissedBeforeChanged",
     Line(root_program::kArchiveChanged) + "Error executing command as another user: Request dismissed\n",
     kDismissed, "Окно запроса пароля администратора было закрыто"},
    {"OrdinaryFailure", "Current command:\ntar xf a.tgz\ntar: a.tgz: Cannot open\n", "", ""},
    {"RefusalWithoutReason", "Error executing command as another user\n", "", ""},
    {"EmptyLog", "", "", ""},
};

class PrivilegeHintTest : public ::testing::TestWithParam<HintCase> {
 protected:
  // The hint for the case's log with the catalog of `language` ("en": none).
  static std::string HintIn(const char* language) {
    auto translations = std::make_unique<wxTranslations>();
    translations->SetLanguage(language);
    translations->AddCatalog("qvmaster");
    wxTranslations::Set(translations.release());
    return PrivilegeHint(wxString::FromUTF8(GetParam().log)).utf8_string();
  }
  // The catalogs are looked up through the toolkit's console application.
  static void SetUpTestSuite() {
    toolkit_ = std::make_unique<wxInitializer>();
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(std::string(std::getenv("QV_BINARY_DIR")) + "/src/app");
  }
  static void TearDownTestSuite() {
    wxTranslations::Set(nullptr);
    toolkit_.reset();
  }

  static std::unique_ptr<wxInitializer> toolkit_;
};

std::unique_ptr<wxInitializer> PrivilegeHintTest::toolkit_;

TEST_P(PrivilegeHintTest, NamesWhatStoppedTheStep) {
  for (const auto& [language, expected] : {std::pair{"en", GetParam().hint}, std::pair{"ru", GetParam().russian}}) {
    const std::string hint = HintIn(language);
    EXPECT_EQ(hint.substr(0, expected.size()), expected) << language;
    EXPECT_EQ(hint.empty(), expected.empty()) << language << ": " << hint;
  }
}

INSTANTIATE_TEST_SUITE_P(Logs, PrivilegeHintTest, ::testing::ValuesIn(kHints), CaseName());

}  // namespace
