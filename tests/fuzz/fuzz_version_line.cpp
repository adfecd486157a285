// A browser's answer to "--version": the version is one word of its last
// line.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "install/browser_version_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wxString version = ParseBrowserVersionOutput(std::string(reinterpret_cast<const char*>(data), size));
  QV_FUZZ_CHECK(!version.Contains(" ") && !version.Contains("\n"));
  return 0;
}
