// The form sent to the download service: whatever the user types, the body
// holds exactly its five fields, and the name and e-mail address decode to
// what was typed.
#include <cstdint>
#include <string>

#include <curl/curl.h>
#include <wx/tokenzr.h>

#include "core/master_model.h"
#include "fuzz/fuzz_check.h"

namespace {

std::string Decoded(const wxString& field) {
  const std::string value = field.AfterFirst('=').ToStdString();
  int length = 0;
  char* decoded = curl_easy_unescape(nullptr, value.c_str(), static_cast<int>(value.size()), &length);
  const std::string result(decoded, static_cast<size_t>(length));
  curl_free(decoded);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t cut = bytes.find('\0');
  const wxString name = wxString::FromUTF8(bytes.substr(0, cut));
  const wxString email = cut == std::string::npos ? wxString() : wxString::FromUTF8(bytes.substr(cut + 1));
  const wxString body = MasterModel::ComposeCspRequest(name, email, "linux", "deb");
  const wxArrayString fields = wxSplit(body, '&', '\0');
  QV_FUZZ_CHECK(fields.size() == 5);
  QV_FUZZ_CHECK(fields[1].StartsWith("name=") && fields[2].StartsWith("email="));
  QV_FUZZ_CHECK(Decoded(fields[1]) == name.utf8_string());
  QV_FUZZ_CHECK(Decoded(fields[2]) == email.utf8_string());
  return 0;
}
