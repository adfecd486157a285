// The model's fixed rules: the browser version minimums, the form body and
// the texts it composes.
#include <map>
#include <string>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <wx/tokenzr.h>

#include "build_settings.h"
#include "core/master_model.h"

namespace {

struct VersionCase {
  const char* installed;
  const char* minimum;
  bool usable;
};

const VersionCase kVersions[] = {
    {"22.0.0.0", "22.9.1", true},
    {"21.11.5", "22.9.1", false},
    {"23.1.0", "22.9.1", true},
    {"", "22.9.1", false},
    {"103.0.1.0", "103.0.5060.134", true},
    {"102.0.5005.200", "103.0.5060.134", false},
    {"v25.1", "22.9.1", false},
    {"  24.4.1", "22.9.1", true},
    {"+22", "22.9.1", true},
    {"-5.1", "22.9.1", false},
    {"22abc.1", "22.9.1", true},
    {"99999999999999999999.1", "22.9.1", false},  // strtol saturates, truncation gives -1
    {"4294967318.1", "22.9.1", true},             // 2^32 + 22 truncates to 22
};

class VersionMinimumTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionMinimumTest, OnlyTheFirstNumberCounts) {
  const VersionCase& c = GetParam();
  // The quotes make an empty or blank-led version visible in the failure message.
  EXPECT_EQ(MasterModel::IsVersionAtLeast(c.installed, c.minimum), c.usable) << "'" << c.installed << "'";
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionMinimumTest, ::testing::ValuesIn(kVersions));

TEST(MasterModelTest, DownloadFailureText) {
  const char* sentence = "Download failed. Please check your credentials and Internet connection.";
  EXPECT_EQ(MasterModel::ComposeDownloadFailure(""), sentence);
  // One operand has to be a wxString, as two plain character pointers cannot be added.
  EXPECT_EQ(MasterModel::ComposeDownloadFailure("Bad platform"), wxString("Bad platform\n") + sentence);
}

TEST(MasterModelTest, LaunchTextsEndWithTheTestPage) {
  // The host is a string literal set by the build and is joined to its neighbours at compile time,
  // so the expected texts follow the configured site.
  EXPECT_EQ(MasterModel::ComposeLaunchMessage(true),
            "Found suitable browser and opened url:\nhttps://" QV_HOST_SITE "/master/hello");
  EXPECT_EQ(MasterModel::ComposeLaunchMessage(false),
            "Failed to find suitable browser. Open this link in any browser supporting GOST cryptography:\n"
            "https://" QV_HOST_SITE "/master/hello");
  EXPECT_EQ(MasterModel::GetCspEndpoint(), "https://" QV_HOST_SITE "/products/csp/downloads/v1/getlink");
}

// The fields of a form body as a standard form decoder reads them.
std::multimap<std::string, std::string> DecodeForm(const wxString& body) {
  // A multimap keeps duplicates. If the ampersand in "A&channel=1" went out unescaped, a second
  // channel field would show up here instead of being merged away.
  std::multimap<std::string, std::string> fields;
  const std::string text = body.utf8_string();
  size_t start = 0;
  // With <= an empty last pair counts too: "a=1&" has size 4, so start reaches 4, adds an empty
  // field and ends the loop at 5.
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    std::string pair = text.substr(start, end - start);
    for (char& c : pair) {
      if (c == '+') c = ' ';
    }
    // The split comes before decoding, so an escaped "=" inside a value, as in "50% = half", is
    // not taken for the separator.
    const size_t equals = pair.find('=');
    auto decode = [](const std::string& part) {
      int length = 0;
      char* raw = curl_easy_unescape(nullptr, part.c_str(), static_cast<int>(part.size()), &length);
      // The length comes from libcurl and not from a terminator, so a decoded zero byte would not
      // cut the value short. The buffer is libcurl's and goes back through curl_free.
      std::string value(raw, static_cast<size_t>(length));
      curl_free(raw);
      return value;
    };
    fields.emplace(decode(pair.substr(0, equals)), equals == std::string::npos ? "" : decode(pair.substr(equals + 1)));
    start = end + 1;
  }
  return fields;
}

struct Credentials {
  const char* name;
  const char* email;
};

const Credentials kCredentials[] = {
    {"Ivan Petrov", "ivan@example.org"},
    {"A&channel=1", "a+tag@example.org"},
    {"50% = half", "x@y.z&os=windows"},
    {"Иван Петров", "иван@пример.рф"},
    {"  ", " "},
    {"%41%", "#frag?q=1"},
    {"tab\there\nline", "\"quoted\"<tag>"},
};

class FormBodyTest : public ::testing::TestWithParam<Credentials> {};

TEST_P(FormBodyTest, DecodesToExactlyTheFiveFieldsTyped) {
  const Credentials& c = GetParam();
  const wxString body =
      MasterModel::ComposeCspRequest(wxString::FromUTF8(c.name), wxString::FromUTF8(c.email), "linux", "deb");
  const std::multimap<std::string, std::string> expected = {
      {"channel", "0"}, {"name", c.name}, {"email", c.email}, {"os", "linux"}, {"installer", "deb"}};
  // The maps compare by sorted key, which hides the order in which the fields were sent; the check
  // of the body's beginning covers the order of the first two.
  EXPECT_EQ(DecodeForm(body), expected) << body;
  EXPECT_TRUE(body.StartsWith("channel=0&name=")) << body;
}

INSTANTIATE_TEST_SUITE_P(Credentials, FormBodyTest, ::testing::ValuesIn(kCredentials));

}  // namespace
