// The host description: package format by the distribution's files, the
// other OS families' rows, the architecture and the one-line description.
#include <sys/utsname.h>

#include <gtest/gtest.h>
#include <wx/platinfo.h>

#include "harness/sandbox_files.h"
#include "system/host/system_info.h"
#include "harness/case_name.h"

using namespace qvtest;

namespace {

// One row: the distribution files present on the host and the package extension they must lead to.
struct HostFiles {
  const char* name;
  bool debianVersion;
  bool mcstVersion;
  // An empty string is a different case from nullptr: the file exists but says nothing.
  const char* lsbRelease;  // nullptr: absent
  const char* extension;
};

// The Debian or MCST file alone gives deb, whatever lsb-release holds. Otherwise the exact
// spelling "Ubuntu" anywhere in lsb-release decides, even within a description on a last line that
// has no newline; "ubuntu" and "UBUNTU" give rpm.
const HostFiles kHosts[] = {
    {"Debian", true, false, nullptr, "deb"},
    {"DebianWhateverLsbSays", true, false, "DISTRIB_ID=RedOS\n", "deb"},
    {"Mcst", false, true, nullptr, "deb"},
    {"UbuntuInLsb", false, false, "DISTRIB_ID=Ubuntu\nDISTRIB_RELEASE=22.04\n", "deb"},
    {"UbuntuOnLastLine", false, false, "DISTRIB_ID=Neon\nDISTRIB_DESCRIPTION=\"KDE neon on Ubuntu\"", "deb"},
    {"LowerCaseUbuntu", false, false, "DISTRIB_ID=ubuntu\n", "rpm"},
    {"UpperCaseUbuntu", false, false, "DISTRIB_ID=UBUNTU\n", "rpm"},
    {"OtherLsb", false, false, "DISTRIB_ID=ROSA\n", "rpm"},
    {"EmptyLsb", false, false, "", "rpm"},
    {"NoFiles", false, false, nullptr, "rpm"},
};

class SystemInfoHostTest : public ::testing::TestWithParam<HostFiles> {};

// Absent files are removed explicitly, because the previous row may have left them behind.
void Place(const std::string& path, bool present, const std::string& content = "") {
  if (present) {
    WriteFile(path, content);
  } else {
    RemoveFile(path);
  }
}

TEST_P(SystemInfoHostTest, PackageFormatFollowsTheDistributionFiles) {
  const HostFiles& host = GetParam();
  Place("/etc/debian_version", host.debianVersion, "12.8\n");
  Place("/etc/mcst_version", host.mcstVersion, "7.1\n");
  // The second condition keeps a null pointer from being turned into a std::string, which is
  // undefined behaviour.
  Place("/etc/lsb-release", host.lsbRelease != nullptr, host.lsbRelease != nullptr ? host.lsbRelease : "");
  // Created only after all three files are in place, so it cannot pick up the previous row's
  // state.
  const SystemInfo info;
  EXPECT_EQ(info.GetInstallerExtension(), host.extension);
  EXPECT_EQ(info.GetOsName(), "linux");
  EXPECT_EQ(info.GetQvverifyDir(), "/opt/qvcsp/bin/amd64/");
  EXPECT_EQ(info.GetQvverifyName(), "qvverify");
}

INSTANTIATE_TEST_SUITE_P(Hosts, SystemInfoHostTest, ::testing::ValuesIn(kHosts),
                         CaseName());

// Expected values for one OS family, given to the constructor by its wxWidgets identifier, so that
// all families can be checked on one Linux machine.
struct Family {
  const char* name;
  int osId;
  const char* osName;
  const char* verifierDir;
  const char* verifierName;
  const char* description;
};

// Only the Linux description ends in a package format; the other two keep the separating blank at
// the end. The Linux verifier directory stays amd64 even though the architecture passed in is
// aarch64.
const Family kFamilies[] = {
    {"Windows", wxOS_WINDOWS_NT, "windows", "C:\\Program Files (x86)\\Quenvar\\CSP\\", "qvverify.exe",
     "Windows aarch64 "},
    {"MacOS", wxOS_MAC_OSX_DARWIN, "macos", "/opt/qvcsp/bin/", "qvverify", "MacOS aarch64 "},
    {"LinuxOnArm", wxOS_UNIX_LINUX, "linux", "/opt/qvcsp/bin/amd64/", "qvverify", "Linux aarch64 deb"},
};

class SystemInfoFamilyTest : public ::testing::TestWithParam<Family> {};

TEST_P(SystemInfoFamilyTest, RowOfTheFamily) {
  const Family& family = GetParam();
  // Makes the Linux row's format deb. The Windows and macOS rows run with the same file present
  // and must not mention it.
  WriteFile("/etc/debian_version", "12.8\n");
  const SystemInfo info(family.osId, "aarch64");
  EXPECT_EQ(info.GetOsId(), family.osId);
  EXPECT_EQ(info.GetOsName(), family.osName);
  EXPECT_EQ(info.GetQvverifyDir(), family.verifierDir);
  EXPECT_EQ(info.GetQvverifyName(), family.verifierName);
  EXPECT_EQ(info.GetArchName(), "aarch64");
  EXPECT_EQ(info.GetPrintableInfo(), family.description);
}

INSTANTIATE_TEST_SUITE_P(Families, SystemInfoFamilyTest, ::testing::ValuesIn(kFamilies),
                         CaseName());

// The default constructor has to agree with two independent sources, uname and the toolkit.
TEST(SystemInfoTest, ThisMachineIsDescribedAsThePlatformReportsIt) {
  WriteFile("/etc/debian_version", "12.8\n");
  utsname machine{};
  ASSERT_EQ(uname(&machine), 0);
  const SystemInfo info;
  EXPECT_EQ(info.GetOsId(), wxOS_UNIX_LINUX);
  EXPECT_EQ(info.GetArchName(), machine.machine);
  EXPECT_EQ(info.GetPrintableInfo(), wxString("Linux ") + machine.machine + " deb");
  // The same as the toolkit's own (and slower) platform information.
  EXPECT_EQ(info.GetOsId(), wxPlatformInfo::Get().GetOperatingSystemId());
  EXPECT_EQ(info.GetArchName(), wxPlatformInfo::Get().GetNativeCpuArchitectureName());
}

// The separators are kept when a part is empty: "Linux", a blank, nothing, a blank, "rpm". With
// all three distribution files gone, the format is rpm.
TEST(SystemInfoTest, EmptyArchitectureLeavesTwoBlanks) {
  RemoveFile("/etc/debian_version");
  RemoveFile("/etc/mcst_version");
  RemoveFile("/etc/lsb-release");
  const SystemInfo info(wxOS_UNIX_LINUX, "");
  EXPECT_EQ(info.GetArchName(), "");
  EXPECT_EQ(info.GetPrintableInfo(), "Linux  rpm");
}

TEST(SystemInfoTest, DownloadsDirectoryIsAskedAnewEachTime) {
  // HOME must be set, since a std::string cannot be built from a null pointer.
  const std::string home = std::getenv("HOME");
  RemoveFile(home + "/.config/user-dirs.dirs");
  // The same object answers both queries below, so a directory remembered from the first would
  // fail the second.
  const SystemInfo info;
  // With no user-dirs.dirs file the answer is the home directory itself.
  EXPECT_EQ(info.GetDownloadsDir(), home);
  // The user renames the folder while the wizard runs.
  WriteFile(home + "/Загрузки/.keep", "");
  // The download entry sits between a comment and other directories, so it must be picked by its
  // key, and $HOME in its value must be expanded.
  WriteFile(home + "/.config/user-dirs.dirs",
            "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
            "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n");
  // Compared as UTF-8 bytes, so the Cyrillic name does not depend on the current locale's
  // conversion.
  EXPECT_EQ(info.GetDownloadsDir().utf8_string(), home + "/Загрузки");
}

}  // namespace
