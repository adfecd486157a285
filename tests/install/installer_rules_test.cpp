// The installer's fixed rules: exit codes, the release file, the unpacked
// directory and the browser's version line.
#include <gtest/gtest.h>
#include <wx/platinfo.h>

#include "harness/sandbox_files.h"
#include "install/browser_version_probe.h"
#include "install/installer_linux.h"

using namespace qvtest;

namespace {

// An exit code together with the situation in which it is read, since the same code can mean
// different things: 1 from the Yandex installation is a success on Windows and a failure on Linux.
struct ExitCodeCase {
  int code;
  int osId;
  Stage stage;
  BrowserOption choice;
  InstallStatus status;
};

// The system is an argument of MapExitCode(), so the Windows rules are tested on Linux as well.
constexpr int kLinux = wxOS_UNIX_LINUX;
constexpr int kWindows = wxOS_WINDOWS_NT;

// Codes 1 and 3 succeed only where Windows, the browser stage and Yandex come together; the rows
// after those two change the browser or the stage and expect a failure. Unlisted codes such as 2
// or 126, and negative ones, are plain failures.
const ExitCodeCase kExitCodes[] = {
    {0, kLinux, Stage::CspInstall, BrowserOption::Yandex, InstallStatus::Succeeded},
    {111, kLinux, Stage::CspInstall, BrowserOption::Yandex, InstallStatus::TmpDirFailed},
    {112, kLinux, Stage::BrowserInstall, BrowserOption::Falkett, InstallStatus::SourceNotFound},
    {113, kLinux, Stage::CspInstall, BrowserOption::Nothing, InstallStatus::SameOrNewerInstalled},
    {113, kLinux, Stage::BrowserInstall, BrowserOption::Yandex, InstallStatus::SameOrNewerInstalled},
    {114, kLinux, Stage::CspInstall, BrowserOption::Nothing, InstallStatus::AlreadyInstalled},
    {114, kLinux, Stage::BrowserInstall, BrowserOption::Falkett, InstallStatus::AlreadyInstalled},
    {1, kLinux, Stage::BrowserInstall, BrowserOption::Yandex, InstallStatus::Failed},
    {3, kLinux, Stage::BrowserInstall, BrowserOption::Yandex, InstallStatus::Failed},
    {1, kWindows, Stage::BrowserInstall, BrowserOption::Yandex, InstallStatus::Succeeded},
    {3, kWindows, Stage::BrowserInstall, BrowserOption::Yandex, InstallStatus::Succeeded},
    {1, kWindows, Stage::BrowserInstall, BrowserOption::Falkett, InstallStatus::Failed},
    {3, kWindows, Stage::CspInstall, BrowserOption::Yandex, InstallStatus::Failed},
    {2, kLinux, Stage::CspInstall, BrowserOption::Yandex, InstallStatus::Failed},
    {126, kLinux, Stage::CspInstall, BrowserOption::Yandex, InstallStatus::Failed},
    {-1, kLinux, Stage::CspInstall, BrowserOption::Yandex, InstallStatus::Failed},
    {-15, kLinux, Stage::CspInstall, BrowserOption::Yandex, InstallStatus::Failed},
};

class ExitCodeTest : public ::testing::TestWithParam<ExitCodeCase> {};

TEST_P(ExitCodeTest, MapsToStatus) {
  const ExitCodeCase& c = GetParam();
  EXPECT_EQ(InstallerBase::MapExitCode(c.code, c.osId, c.stage, c.choice), c.status);
}

INSTANTIATE_TEST_SUITE_P(Codes, ExitCodeTest, ::testing::ValuesIn(kExitCodes));

struct ReleaseCase {
  const char* line;
  const char* version;
};

const ReleaseCase kReleaseLines[] = {
    {"Quenvar CSP 5.0.1", "5.0.1"},
    {"Quenvar CSP 5.0.1.", "5.0.1"},
    {"Quenvar CSP 5.0.1.7", "5.0.7"},
    {"Quenvar CSP 5.0", "5.0.0"},
    {"5.0.12500", "5.0.12500"},
    {"Quenvar CSP 5\\.0.1.2", "5.0.1.2"},
    {"Quenvar CSP 5.0.1 ", ""},
    {"", ""},
    {"Quenvar CSP 5", ""},
    {"Quenvar CSP 5.", ""},
};

class ReleaseLineTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseLineTest, VersionOfTheFirstLine) {
  EXPECT_EQ(InstallerBase::ParseReleaseLine(GetParam().line), GetParam().version) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(Lines, ReleaseLineTest, ::testing::ValuesIn(kReleaseLines));

TEST(InstalledCspTest, ReadsTheFirstLineOfTheReleaseFile) {
  // Reading the release file needs no model. The same installer is asked before and after each
  // change of the file, so an answer kept from an earlier call would fail here.
  Installer installer(nullptr);
  RemoveFile("/etc/opt/qvcsp/release");
  EXPECT_EQ(installer.GetInstalledCspVersion(), "");
  WriteFile("/etc/opt/qvcsp/release", "");
  EXPECT_EQ(installer.GetInstalledCspVersion(), "");
  WriteFile("/etc/opt/qvcsp/release", "Quenvar CSP 5.0.12500.1\nbuild 42\n");
  // Only the first line counts, and its fourth number replaces the third: 5.0.12500.1 gives 5.0.1.
  EXPECT_EQ(installer.GetInstalledCspVersion(), "5.0.1");
  // The file would otherwise stay and make the CSP look installed to later tests in the same
  // sandbox.
  RemoveFile("/etc/opt/qvcsp/release");
}

struct UnpackCase {
  const char* archive;
  const char* unpacked;
};

// Only the last extension goes, so "name.tar.gz" keeps its ".tar" and the dot in "qvcsp 5.0" does
// no harm. Steps such as ".." and "." are resolved, and letters outside ASCII must survive the way
// through wxString and back.
const UnpackCase kUnpack[] = {
    {"/home/u/Downloads/name.tgz", "/home/u/Downloads/name"},
    {"/home/u/Downloads/name.tar.gz", "/home/u/Downloads/name.tar"},
    {"/home/u/Загрузки/qvcsp 5.0.tgz", "/home/u/Загрузки/qvcsp 5.0"},
    {"/home/u/Downloads/../Downloads/./name.tgz", "/home/u/Downloads/name"},
};

class UnpackedDirTest : public ::testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackedDirTest, ArchivePathWithoutItsLastExtension) {
  EXPECT_EQ(Installer::GetUnpackedDir(wxString::FromUTF8(GetParam().archive)).utf8_string(), GetParam().unpacked);
}

INSTANTIATE_TEST_SUITE_P(Names, UnpackedDirTest, ::testing::ValuesIn(kUnpack));

struct VersionOutputCase {
  const char* output;
  const char* version;
};

const VersionOutputCase kOutputs[] = {
    {"Yandex 23.9.1.962 corp\n", "23.9.1.962"},
    {"Yandex 23.9.1.962 corp", "23.9.1.962"},
    {"Yandex Browser 23.9.1.962 corp\n", "Browser"},
    {"Some warning\nOther line\nFalkett 103.0.5060.134\n", "103.0.5060.134"},
    {"Yandex 23.9.1.962\n\n", ""},
    {"yandex-browser\n", ""},
    {"", ""},
    {"Falkett\t104.1 build\n", "build"},  // only blanks separate words
};

class VersionOutputTest : public ::testing::TestWithParam<VersionOutputCase> {};

TEST_P(VersionOutputTest, SecondWordOfTheLastLine) {
  EXPECT_EQ(ParseBrowserVersionOutput(GetParam().output), GetParam().version) << GetParam().output;
}

INSTANTIATE_TEST_SUITE_P(Outputs, VersionOutputTest, ::testing::ValuesIn(kOutputs));

TEST(VersionOutputTest, OnlyTheLastPieceOfAVeryLongLineCounts) {
  // A line longer than the reading buffer is read in pieces of 511 bytes.
  const std::string line = "Falkett 103.0 " + std::string(600, 'x') + " 1.2.3 end\n";
  // The line has 14 + 600 + 11 = 625 bytes. The first piece takes 511 of them, up to the 497th x;
  // the second holds the other 103 x, then " 1.2.3 end". The run of x is its first word and 1.2.3
  // its second, while 103.0 went with the first piece.
  EXPECT_EQ(ParseBrowserVersionOutput(line), "1.2.3");
}

}  // namespace
