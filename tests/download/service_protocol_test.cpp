// The download service's answer to the link request, read from its status
// and headers alone.
#include <map>

#include <gtest/gtest.h>

#include "download/service_protocol.h"
#include "harness/case_name.h"

namespace {

struct AnswerCase {
  const char* name;
  int status;
  wxString statusText;
  std::map<wxString, wxString> headers;
  bool offered;
  wxString version, integrityData, link, failure;
};

const AnswerCase kAnswers[] = {
    {"Offer", 204, "No Content",
     {{"Version", "5.1.2"}, {"Signature", "-sha256 a.tgz ab12"}, {"Download-Link", "https://d/a.tgz"}}, true,
     "5.1.2", "-sha256 a.tgz ab12", "https://d/a.tgz", ""},
    // The version and the command count without a link; the run fails.
    {"NoLink", 204, "No Content", {{"Version", "5.0"}, {"Signature", "-sha256 a.tgz ab12"}}, true, "5.0",
     "-sha256 a.tgz ab12", "", "The download service sent no download address."},
    {"NothingButTheStatus", 204, "No Content", {}, true, "", "", "", "The download service sent no download address."},
    // UTF-8 sent in a header, which the toolkit reads as Latin-1, reads back
    // as UTF-8, as the stored file's name does.
    {"Utf8Command", 204, "No Content",
     {{"Signature", wxString("-sha256 \xD0\xB0.tgz", wxConvISO8859_1)}, {"Download-Link", "https://d/x"}}, true, "",
     wxString::FromUTF8("-sha256 \xD0\xB0.tgz"), "https://d/x", ""},
    {"OkIsNotTheOffer", 200, "OK", {{"Version", "5.0"}, {"Download-Link", "https://d/a.tgz"}}, false, "", "", "",
     "The server answered with HTTP status 200 OK."},
    {"Refused", 403, "Forbidden", {}, false, "", "", "", "The server answered with HTTP status 403 Forbidden."},
    {"RedirectOffHttps", 302, "Found", {{"Location", "http://d/a"}}, false, "", "", "",
     "The address http://d/a does not use HTTPS; nothing is sent or fetched over it."},
    // What a terminal would take for a command is shown, not obeyed.
    {"HiddenCharactersInTheStatus", 500, "Error\x1B[2J", {}, false, "", "", "",
     "The server answered with HTTP status 500 Error\\x1B[2J."},
};

class ServiceAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ServiceAnswerTest, ReadsTheOfferOrSaysWhyNot) {
  const AnswerCase& c = GetParam();
  ResponseHead head;
  head.status = c.status;
  head.statusText = c.statusText;
  head.header = [&c](const wxString& name) {
    const auto found = c.headers.find(name);
    return found != c.headers.end() ? found->second : wxString();
  };
  const ServiceProtocol::Answer answer = ServiceProtocol::Read(head);
  EXPECT_EQ(answer.offered, c.offered);
  EXPECT_EQ(answer.version, c.version);
  EXPECT_EQ(answer.integrityData, c.integrityData);
  EXPECT_EQ(answer.link, c.link);
  EXPECT_EQ(answer.failure, c.failure);
}

INSTANTIATE_TEST_SUITE_P(Answers, ServiceAnswerTest, ::testing::ValuesIn(kAnswers), CaseName());

}  // namespace
