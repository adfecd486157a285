// The browser package address table on its own, with no display.
#include <gtest/gtest.h>
#include <wx/platinfo.h>

#include "build_settings.h"
#include "core/browser_packages.h"
#include "harness/case_name.h"

namespace {

// The operating system, package extension and architecture are plain inputs here, so the rows for
// every platform can run on whichever machine builds the tests.
struct BrowserPackageCase {
  const char* name;
  BrowserOption browser;
  int osId;
  // Varies only in the Linux rows. Any Linux row without "deb" expects the rpm address, the empty
  // string included; the Windows and Mac rows leave it empty.
  const char* extension;
  const char* arch;
  const char* url;  // empty: platform not supported
};

// Near-miss inputs are pinned as well as the ordinary ones. On Linux the architecture does not
// alter the address: "aarch64" still expects linux/amd64. On a Mac only the exact name "arm64"
// selects the ARM package, so "aarch64" with Yandex expects macos/x86_64. The Intel path segment
// also differs by browser: x86_64 for Yandex, amd64 for Falkett.
const BrowserPackageCase kBrowserPackages[] = {
    {"LinuxDebYandex", BrowserOption::Yandex, wxOS_UNIX_LINUX, "deb", "x86_64",
     "https://" QV_HOST_SITE "/get/yandex-browser-corp/linux/amd64/deb"},
    {"LinuxDebYandexOnArm", BrowserOption::Yandex, wxOS_UNIX_LINUX, "deb", "aarch64",
     "https://" QV_HOST_SITE "/get/yandex-browser-corp/linux/amd64/deb"},
    {"LinuxRpmYandex", BrowserOption::Yandex, wxOS_UNIX_LINUX, "rpm", "x86_64",
     "https://" QV_HOST_SITE "/get/yandex-browser-corp/linux/amd64/rpm"},
    {"LinuxNoExtensionYandex", BrowserOption::Yandex, wxOS_UNIX_LINUX, "", "x86_64",
     "https://" QV_HOST_SITE "/get/yandex-browser-corp/linux/amd64/rpm"},
    {"LinuxDebFalkett", BrowserOption::Falkett, wxOS_UNIX_LINUX, "deb", "x86_64",
     "https://" QV_HOST_UPDATE "/get/falkett/linux/amd64/deb"},
    {"LinuxRpmFalkett", BrowserOption::Falkett, wxOS_UNIX_LINUX, "rpm", "aarch64",
     "https://" QV_HOST_UPDATE "/get/falkett/linux/amd64/rpm"},
    {"WindowsYandex", BrowserOption::Yandex, wxOS_WINDOWS_NT, "", "x86_64",
     "https://" QV_HOST_YANDEX "/downloadable_soft/browser/150971/YandexFull.exe"},
    {"WindowsFalkett", BrowserOption::Falkett, wxOS_WINDOWS_NT, "", "x86_64",
     "https://" QV_HOST_UPDATE "/get/falkett/windows/amd64"},
    {"MacArmYandex", BrowserOption::Yandex, wxOS_MAC_OSX_DARWIN, "", "arm64",
     "https://" QV_HOST_SITE "/get/yandex-browser-corp/macos/arm64"},
    {"MacIntelYandex", BrowserOption::Yandex, wxOS_MAC_OSX_DARWIN, "", "x86_64",
     "https://" QV_HOST_SITE "/get/yandex-browser-corp/macos/x86_64"},
    {"MacAarch64NameYandex", BrowserOption::Yandex, wxOS_MAC_OSX_DARWIN, "", "aarch64",
     "https://" QV_HOST_SITE "/get/yandex-browser-corp/macos/x86_64"},
    {"MacArmFalkett", BrowserOption::Falkett, wxOS_MAC_OSX_DARWIN, "", "arm64",
     "https://" QV_HOST_UPDATE "/get/falkett/macos/arm64"},
    {"MacIntelFalkett", BrowserOption::Falkett, wxOS_MAC_OSX_DARWIN, "", "x86_64",
     "https://" QV_HOST_UPDATE "/get/falkett/macos/amd64"},
    {"UnknownPlatform", BrowserOption::Yandex, wxOS_UNKNOWN, "deb", "x86_64", ""},
    {"FreeBsd", BrowserOption::Falkett, wxOS_UNIX_FREEBSD, "", "amd64", ""},
};

class BrowserPackagesTest : public ::testing::TestWithParam<BrowserPackageCase> {};

// An unsupported platform is an ordinary row: the lookup has to return an empty address, which is
// compared like any other.
TEST_P(BrowserPackagesTest, AddressForPlatform) {
  const BrowserPackageCase& c = GetParam();
  EXPECT_EQ(BrowserPackageUrl(c.browser, c.osId, c.extension, c.arch), c.url);
}

INSTANTIATE_TEST_SUITE_P(Platforms, BrowserPackagesTest, ::testing::ValuesIn(kBrowserPackages), CaseName());

}  // namespace
