// The split of the download service's verification command: whatever the
// text, the program run is the utility in its own directory, or nothing.
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "verify/integrity_verifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wxArrayString argv = IntegrityVerifier::BuildArgv("/opt/qvcsp/bin/amd64/", "qvverify", FuzzText(data, size));
  QV_FUZZ_CHECK(argv.empty() || argv[0] == "/opt/qvcsp/bin/amd64/qvverify");
  return 0;
}
