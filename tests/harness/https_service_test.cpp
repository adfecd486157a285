// The sandbox's HTTPS service as the program's web requests see it: the
// maker's host names reach it, its test CA is trusted, and a certificate
// that does not name the host is refused.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <wx/webrequest.h>

#include "build_settings.h"
#include "harness/sandbox_files.h"
#include "harness/wait.h"

using namespace qvtest;

namespace {

// The defaults describe a request that has not finished: Fetch waits for the state to change from
// idle, and status stays 0 when no response arrives.
struct Result {
  wxWebRequest::State state = wxWebRequest::State_Idle;
  int status = 0;
  wxString body;
  wxString error;
};

// Starts an asynchronous request and waits until the handler has stored its outcome in result. A
// timeout is recorded as a test failure, and the result is then returned still idle.
Result Fetch(const wxString& url) {
  Result result;
  wxEvtHandler handler;
  handler.Bind(wxEVT_WEBREQUEST_STATE, [&](wxWebRequestEvent& event) {
    // Active only means under way; storing it would end the wait below before the body is there.
    if (event.GetState() == wxWebRequest::State_Active) return;
    result.state = event.GetState();
    result.error = event.GetErrorDescription();
    // A request that fails before any reply has no valid response to read from.
    if (event.GetResponse().IsOk()) {
      result.status = event.GetResponse().GetStatus();
      result.body = event.GetResponse().AsString();
    }
  });
  wxWebRequest request = wxWebSession::GetDefault().CreateRequest(&handler, url);
  request.Start();
  EXPECT_TRUE(WaitFor("the request to leave its idle state", [&] { return result.state != wxWebRequest::State_Idle; }));
  return result;
}

TEST(HttpsServiceTest, MakersHostReachesTheServiceWithVerifiedCertificate) {
  for (const char* host : {QV_HOST_SITE, QV_HOST_UPDATE, QV_HOST_YANDEX}) {
    const Result result = Fetch(wxString("https://") + host + "/healthz");
    EXPECT_EQ(result.state, wxWebRequest::State_Completed) << host << ": " << result.error;
    EXPECT_EQ(result.status, 200) << host;
    EXPECT_EQ(result.body, "ok\n") << host;
    const std::string recorded = ServiceRecords().back().at("host");
    // Compares only the start, so a port after the host name is accepted.
    EXPECT_EQ(recorded.rfind(host, 0), 0u) << host << " recorded as " << recorded;
  }
}

TEST(HttpsServiceTest, ServesTheTestPageAndTheDemoFiles) {
  const Result page = Fetch("https://" QV_HOST_SITE "/master/hello");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("Quenvar CAdES plug-in test"), wxString::npos) << page.body;
  // The name holds a space, so the fetch below also checks that the service decodes %20.
  WriteFile(std::string(std::getenv("QV_DEMO_FILES")) + "/qvcsp demo.tgz", "demo archive");
  const Result file = Fetch("https://" QV_HOST_SITE "/demo/qvcsp%20demo.tgz");
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.body, "demo archive");
  // %2F is an encoded slash: decoded, the path would climb out of the demo directory, and the
  // request must fail.
  EXPECT_EQ(Fetch("https://" QV_HOST_SITE "/demo/..%2Frequests.jsonl").state, wxWebRequest::State_Failed);
}

TEST(HttpsServiceTest, CertificateNotNamingTheHostIsRefused) {
  const Result result = Fetch("https://127.0.0.1/healthz");
  EXPECT_EQ(result.state, wxWebRequest::State_Failed);
  // Zero shows that the request ended without any HTTP response, not with an error status.
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(result.error.empty());
}

}  // namespace
