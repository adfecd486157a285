// The issuer of a presented certificate, as libcurl writes it, named for a
// reader.
#include <gtest/gtest.h>

#include "download/certificate_probe.h"
#include "harness/case_name.h"

namespace {

struct IssuerCase {
  const char* name;
  const char* line;
  const char* described;
};

const IssuerCase kIssuers[] = {
    // OpenSSL 1.1 and 3 through libcurl, spaces around "=".
    {"SpacedSameNameTwice", "C = US, O = mitmproxy, CN = mitmproxy", "mitmproxy"},
    {"SpacedNameAndOrganisation", "C = US, O = Example Corp, CN = Corp Gateway CA", "Corp Gateway CA (Example Corp)"},
    // The same without the spaces, and most specific first (RFC 4514).
    {"TightSameNameTwice", "C=US, O=mitmproxy, CN=mitmproxy", "mitmproxy"},
    {"TightReversed", "CN=Corp Gateway CA,O=Example Corp,C=US", "Corp Gateway CA (Example Corp)"},
    {"LeadingSpaceAfterColon", " C = US, O = Example Corp, CN = Corp Gateway CA", "Corp Gateway CA (Example Corp)"},
    {"CommonNameOnly", "CN = Corp Gateway CA", "Corp Gateway CA"},
    {"OrganisationOnly", "C = US, O = Example Corp", "Example Corp"},
    {"UnitWhenNothingElse", "C = US, OU = Security", "Security"},
    {"SameNameInOtherCase", "O = MITMPROXY, CN = mitmproxy", "mitmproxy"},
    {"LongKeyNames", "commonName = Corp Gateway CA, organizationName = Example Corp", "Corp Gateway CA (Example Corp)"},
    // OpenSSL quotes a value with a comma in it; others escape the comma.
    {"QuotedComma", "C = US, O = \"Example, Inc.\", CN = Gateway", "Gateway (Example, Inc.)"},
    {"EscapedComma", "CN=Gateway,O=Example\\, Inc.,C=US", "Gateway (Example, Inc.)"},
    {"BareComma", "C=US, O=Example, Inc., CN=Gateway", "Gateway (Example, Inc.)"},
    {"EscapedQuote", "CN = Gateway \\\"Shield\\\"", "Gateway \"Shield\""},
    // OpenSSL writes each byte outside ASCII as "\XX".
    {"EscapedUtf8", "C = RU, O = Example, CN = \\D0\\A8\\D0\\BB\\D1\\8E\\D0\\B7",
     "\xD0\xA8\xD0\xBB\xD1\x8E\xD0\xB7 (Example)"},
    {"NotUtf8ReadAsLatin1", "CN = \\FF\\FE", "\xC3\xBF\xC3\xBE"},
    // A control character is written out, not passed on to the reader.
    {"ControlCharacterShown", "CN = Gate\\1Bway", "Gate\\x1Bway"},
    {"Empty", "", ""},
    {"NoNames", "C = US, L = Springfield", ""},
    {"Garbage", "garbage", ""},
    {"OnlySeparators", "====,,,;;+", ""},
    {"LoneBackslash", "\\", ""},
    {"TrailingBackslash", "CN = Gateway\\", "Gateway\\"},
    {"UnclosedQuote", "CN = \"Gateway, O = Example", "Gateway, O = Example"},
};

class DescribeIssuerTest : public ::testing::TestWithParam<IssuerCase> {};

TEST_P(DescribeIssuerTest, NamesTheIssuer) {
  const IssuerCase& c = GetParam();
  EXPECT_EQ(CertificateProbe::DescribeIssuer(c.line).utf8_string(), c.described);
}

INSTANTIATE_TEST_SUITE_P(Lines, DescribeIssuerTest, ::testing::ValuesIn(kIssuers), CaseName());

// A name longer than a sentence can hold is cut.
TEST(DescribeIssuer, CutsALongName) {
  const wxString described = CertificateProbe::DescribeIssuer("CN = " + std::string(300, 'x'));
  EXPECT_LE(described.length(), 100u);
  EXPECT_TRUE(described.EndsWith(wxString::FromUTF8("\u2026")));
}

}  // namespace
