// The certificate probe: the fingerprint it reads off a certificate, as
// OpenSSL's own tool writes it, and the handshake's thread, which is over
// when the probe is.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "download/certificate_probe.h"
#include "harness/case_name.h"
#include "harness/wait.h"
#include "system/process/bounded_run.h"

using namespace qvtest;

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What `openssl x509 -fingerprint -sha256` writes after "sha256
// Fingerprint=" (OpenSSL 1.1: "SHA256 Fingerprint=").
std::string OpensslFingerprint(const fs::path& certificate) {
  const ChildResult shown = RunBounded({"openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in",
                                        wxString(certificate.string())},
                                       std::chrono::seconds(30), 4096);
  EXPECT_TRUE(shown.Succeeded()) << shown.output;
  const size_t equals = shown.output.find('=');
  const size_t end = shown.output.find_last_not_of("\r\n");
  return equals == std::string::npos || end == std::string::npos ? std::string()
                                                                  : shown.output.substr(equals + 1, end - equals);
}

struct PemCase {
  const char* name;
  // The PEM text the probe reads, from the certificate's.
  std::string (*text)(const std::string& pem);
  bool holdsTheCertificate;
};

class FingerprintTest : public ::testing::TestWithParam<PemCase> {
 protected:
  // A certificate of the test's own, and what OpenSSL makes of it.
  static void SetUpTestSuite() {
    const fs::path dir = fs::temp_directory_path() / ("certificate-probe-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const ChildResult made =
        RunBounded({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-days", "1", "-subj", "/CN=Probe Test", "-keyout", wxString((dir / "key.pem").string()), "-out",
                    wxString((dir / "cert.pem").string())},
                   std::chrono::seconds(30), 4096, ChildErrors::WithOutput);
    ASSERT_TRUE(made.Succeeded()) << made.output;
    pem_ = Contents(dir / "cert.pem");
    fingerprint_ = OpensslFingerprint(dir / "cert.pem");
    fs::remove_all(dir);
  }

  static std::string pem_;
  static std::string fingerprint_;
};

std::string FingerprintTest::pem_;
std::string FingerprintTest::fingerprint_;

TEST_P(FingerprintTest, IsOpenSslsOrNone) {
  const PemCase& c = GetParam();
  ASSERT_EQ(fingerprint_.size(), 95u) << "32 pairs of hex digits and their colons: " << fingerprint_;
  EXPECT_EQ(CertificateProbe::Fingerprint(c.text(pem_)).utf8_string(), c.holdsTheCertificate ? fingerprint_ : "");
}

const std::string kBegin = "-----BEGIN CERTIFICATE-----";
const std::string kEnd = "-----END CERTIFICATE-----";

const PemCase kPems[] = {
    {"AsWritten", [](const std::string& pem) { return pem; }, true},
    {"WithCarriageReturns",
     [](const std::string& pem) {
       std::string text;
       for (const char c : pem) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
       return text;
     },
     true},
    // As libcurl gives it, and with more after it.
    {"AmongOtherText", [](const std::string& pem) { return "Cert:" + pem + "Cert:" + kBegin; }, true},
    {"Empty", [](const std::string&) { return std::string(); }, false},
    {"WithoutItsEnd", [](const std::string& pem) { return pem.substr(0, pem.find(kEnd)); }, false},
    {"WithoutItsBeginning", [](const std::string& pem) { return pem.substr(kBegin.size()); }, false},
    {"NothingBetweenTheMarkers", [](const std::string&) { return kBegin + "\n" + kEnd + "\n"; }, false},
};

INSTANTIATE_TEST_SUITE_P(Texts, FingerprintTest, ::testing::ValuesIn(kPems), CaseName());

// A server on the loopback that takes a connection and never answers it: a
// handshake with it waits until its own time runs out.
class SilentServer {
 public:
  SilentServer() {
    listening_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listening_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(listening_, 1) == 0 &&
        getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    if (accepted_ >= 0) close(accepted_);
    close(listening_);
  }

  int Port() const { return port_; }
  bool Accepted() {
    if (accepted_ < 0) accepted_ = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    return accepted_ >= 0;
  }

 private:
  int listening_ = -1;
  int accepted_ = -1;
  int port_ = 0;
};

// The process's sockets connected to a port of the loopback.
size_t ConnectionsTo(int port) {
  size_t connections = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int fd = std::stoi(entry.path().filename().string());
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peer.sin_family == AF_INET &&
        ntohs(peer.sin_port) == port)
      ++connections;
  }
  return connections;
}

struct EndCase {
  const char* name;
  void (*end)(std::unique_ptr<CertificateProbe>& probe);
};

class HandshakeEndTest : public ::testing::TestWithParam<EndCase> {};

// Nothing of a handshake outlives the probe, or its cancel: no thread left
// inside libcurl when the program goes on or exits.
TEST_P(HandshakeEndTest, LeavesNothingRunning) {
  // Straight to the server, whatever proxy the environment names.
  setenv("no_proxy", "127.0.0.1", 1);
  setenv("NO_PROXY", "127.0.0.1", 1);
  SilentServer server;
  ASSERT_NE(server.Port(), 0);
  auto probe = std::make_unique<CertificateProbe>();
  bool answered = false;
  probe->Ask("https://127.0.0.1:" + std::to_string(server.Port()) + "/", ProxyRoute(),
             [&](std::optional<CertificateProbe::Presented>) { answered = true; });
  ASSERT_TRUE(WaitFor("the handshake's connection", [&] { return server.Accepted(); }));
  ASSERT_EQ(ConnectionsTo(server.Port()), 1u) << "the handshake waits for the server";
  GetParam().end(probe);
  EXPECT_EQ(ConnectionsTo(server.Port()), 0u) << "the handshake is over";
  PumpFor(100ms);
  EXPECT_FALSE(answered);
}

const EndCase kEnds[] = {
    {"Destroyed", [](std::unique_ptr<CertificateProbe>& probe) { probe.reset(); }},
    {"Cancelled", [](std::unique_ptr<CertificateProbe>& probe) { probe->Cancel(); }},
};

INSTANTIATE_TEST_SUITE_P(Ends, HandshakeEndTest, ::testing::ValuesIn(kEnds), CaseName());

}  // namespace
