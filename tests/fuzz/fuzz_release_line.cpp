// The first line of an installed Quenvar CSP's release file: a version of
// three parts or nothing.
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "install/installer_base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wxString version = InstallerBase::ParseReleaseLine(FuzzText(data, size));
  QV_FUZZ_CHECK(version.empty() || version.Freq('.') >= 2);
  QV_FUZZ_CHECK(!version.Contains(" "));
  return 0;
}
