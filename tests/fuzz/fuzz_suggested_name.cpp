// The file name a download is stored under, from the name its server
// suggests: never a path, never one of the names that mean a directory.
#include <cstdint>

#include "download/storage_name.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wxString name = storage_name::From(FuzzText(data, size));
  QV_FUZZ_CHECK(!name.Contains("/"));
  QV_FUZZ_CHECK(name != "." && name != "..");
  return 0;
}
