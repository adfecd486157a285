// The browser package address table on its own, with no display.
#include <gtest/gtest.h>

#include "core/browser_package_cases.h"
#include "core/browser_packages.h"
#include "harness/case_name.h"

namespace {

class BrowserPackagesTest : public ::testing::TestWithParam<BrowserPackageCase> {};

TEST_P(BrowserPackagesTest, AddressForPlatform) {
  const BrowserPackageCase& c = GetParam();
  EXPECT_EQ(BrowserPackageUrl(c.browser, c.osId, c.extension, c.arch), c.url);
}

INSTANTIATE_TEST_SUITE_P(Platforms, BrowserPackagesTest, ::testing::ValuesIn(kBrowserPackages), CaseName());

}  // namespace
