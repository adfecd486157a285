// A file download that breaks off resumes where it stopped: against nginx,
// whose range answers are the real thing, behind a relay that resets
// connections after a given number of bytes (tests/service/range_site.sh),
// and against the sandbox's service for the answers nginx hardly gives.
#include <sys/stat.h>

#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "download/downloader_fixture.h"
#include "harness/case_name.h"
#include "harness/sandbox_files.h"
#include "harness/wait.h"

using namespace qvtest;

namespace {

constexpr size_t kFileSize = 3000000;
// Through the relay: to nginx, to nginx that ignores ranges, to the service.
constexpr int kNginx = 8446;
constexpr int kNginxWithoutRanges = 8448;
constexpr int kService = 8449;

std::string SiteDir() { return ScratchPath("range-site"); }

std::string Address(int port, const std::string& path) {
  return std::string(kSite) + ":" + std::to_string(port) + path;
}

// Bytes that no shifted or repeated part of them reproduces.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// One line of nginx's log: status, method, path, range, if-range, bytes.
struct Served {
  int status;
  std::string range;
  std::string ifRange;
};

class ResumeTest : public DownloaderTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(StartSandboxService("range_site.sh", SiteDir())); }

  void SetUp() override {
    DownloaderTest::SetUp();
    WriteFile(SiteDir() + "/access.log", "");
    Cut({});
    // A connection kept from the test before would pass the relay uncut.
    wxWebSession::GetDefault().Close();
  }

  // The relay's cuts for the next connections, in bytes from the server.
  void Cut(const std::vector<long>& cuts) {
    std::ostringstream list;
    list << "[";
    for (size_t i = 0; i < cuts.size(); ++i) list << (i ? "," : "") << cuts[i];
    WriteFile(SiteDir() + "/cuts.json", list.str() + "]");
  }

  std::string Serve(const std::string& name, size_t size, unsigned seed = 1) {
    const std::string bytes = RandomBytes(size, seed);
    WriteFile(SiteDir() + "/files/" + name, bytes);
    return bytes;
  }

  std::vector<Served> NginxLog() const {
    std::vector<Served> lines;
    std::istringstream log(ReadFile(SiteDir() + "/access.log"));
    std::string line;
    while (std::getline(log, line)) {
      Served served{std::stoi(line), "", ""};
      const auto quoted = [&](const std::string& key) {
        const size_t from = line.find(key + "=\"") + key.size() + 2;
        return line.substr(from, line.find('"', from) - from);
      };
      served.range = quoted("range");
      served.ifRange = quoted("if_range");
      lines.push_back(served);
    }
    return lines;
  }

  // The entity tag nginx gives a file (its modification time and length),
  // as nginx's log writes it.
  std::string NginxEntityTag(const std::string& name) const {
    struct stat info {};
    if (stat((SiteDir() + "/files/" + name).c_str(), &info) != 0) return "no file";
    // nginx's log writes the quotes as \x22.
    std::ostringstream tag;
    tag << std::hex << "\\x22" << info.st_mtime << '-' << info.st_size << "\\x22";
    return tag.str();
  }

  // The statuses nginx answered, in order.
  std::vector<int> Statuses() const {
    std::vector<int> statuses;
    for (const Served& served : NginxLog()) statuses.push_back(served.status);
    return statuses;
  }

  // What each of the service's requests since the `since`th asked for: its
  // method, and the whole file or its rest.
  static std::vector<std::string> Asked(size_t since) {
    std::vector<std::string> asked;
    const std::vector<nlohmann::json> records = ServiceRecords();
    for (size_t i = since; i < records.size(); ++i) {
      const std::string range = records[i].at("headers").value("Range", "");
      const std::string part = range.empty() ? "whole" : range.rfind("bytes=", 0) == 0 ? "rest" : range;
      asked.push_back(records[i].at("method").get<std::string>() + " " + part);
    }
    return asked;
  }

  // Waits for the first pause before a resume.
  testing::AssertionResult WaitForThePause() {
    return WaitFor("the pause before the first resume",
                   [&] { return downloader_->GetTransferFigures().resumingTry == 1; });
  }
};

struct CutCase {
  const char* name;
  int port;
  std::vector<long> cuts;
  std::vector<int> statuses;
};

class CutTest : public ResumeTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutTest, EndsWithTheWholeFile) {
  const CutCase& c = GetParam();
  const std::string bytes = Serve("qvcsp.tgz", kFileSize);
  Cut(c.cuts);
  ASSERT_EQ(DownloadFile(Address(c.port, "/qvcsp.tgz")), kOk);
  EXPECT_TRUE(ReadFile(Stored("qvcsp.tgz")) == bytes) << "the stored file differs from the served one";
  // The digest the download took is the whole file's, across its requests.
  EXPECT_EQ(downloader_->GetDstSha256().utf8_string(), Sha256(bytes));
  EXPECT_EQ(Statuses(), c.statuses);
  const std::vector<Served> log = NginxLog();
  EXPECT_EQ(log.front().range, "-") << "the first request asks for the whole file";
  for (size_t i = 1; i < log.size(); ++i) {
    EXPECT_EQ(log[i].range.rfind("bytes=", 0), 0u) << "a resume asks for the rest: " << log[i].range;
    EXPECT_EQ(log[i].ifRange, NginxEntityTag("qvcsp.tgz")) << "on condition that the file is the same";
  }
  EXPECT_EQ(Leftovers({"qvcsp.tgz"}), std::set<std::string>{});
}

const CutCase kCuts[] = {
    {"OneCut", kNginx, {400000}, {200, 206}},
    {"ThreeCuts", kNginx, {400000, 700000, 500000}, {200, 206, 206, 206}},
    // Such a server answers the rest with the whole file, which replaces
    // what was stored: appended, it would fail the length test.
    {"ServerIgnoringRanges", kNginxWithoutRanges, {400000}, {200, 200}},
};

INSTANTIATE_TEST_SUITE_P(Relay, CutTest, ::testing::ValuesIn(kCuts), CaseName());

TEST_F(ResumeTest, AFileChangedBetweenTriesStartsOver) {
  downloader_->SetFirstResumePause(1s);
  Serve("qvcsp.tgz", kFileSize, 1);
  Cut({400000});
  downloader_->DownloadFile(Address(kNginx, "/qvcsp.tgz"));
  ASSERT_TRUE(WaitForThePause());
  // Another version: another length, so another entity tag.
  const std::string changed = Serve("qvcsp.tgz", kFileSize + 1000, 2);
  ASSERT_TRUE(WaitFor(
      "the downloader's report", [&] { return !model->reports.empty(); }, 30s));
  ASSERT_EQ(model->reports.back(), kOk);
  EXPECT_TRUE(ReadFile(Stored("qvcsp.tgz")) == changed) << "the new version, whole";
  EXPECT_EQ(downloader_->GetDstSha256().utf8_string(), Sha256(changed));
  EXPECT_EQ(Statuses(), (std::vector<int>{200, 200}));
}

struct RangeStatusCase {
  const char* name;
  int status;
  std::string report;
};

class RangeStatusTest : public ResumeTest, public ::testing::WithParamInterface<RangeStatusCase> {};

// The service's link leads through the relay to a file whose rest is
// answered with the status; the link request (straight to the service) is
// never repeated.
TEST_P(RangeStatusTest, IsStartedOverOrFailsTheStep) {
  const RangeStatusCase& c = GetParam();
  Cut({400000});
  const std::string file = Address(kService, "/files/qvcsp.tgz%3Fsize%3D" + std::to_string(kFileSize) +
                                                 "%26etag%3Dv1%26rangestatus%3D" + std::to_string(c.status));
  const size_t before = ServiceRecords().size();
  const std::string report = GetLink("?link=" + file);
  EXPECT_EQ(report.rfind(c.report, 0), 0u) << report;
  const std::vector<std::string> expected =
      c.status == 416 ? std::vector<std::string>{"POST whole", "GET whole", "GET rest", "GET whole"}
                      : std::vector<std::string>{"POST whole", "GET whole", "GET rest"};
  EXPECT_EQ(Asked(before), expected);
  if (report == kOk) {
    EXPECT_EQ(ReadFile(downloader_->GetDstPath().utf8_string()), Content(kFileSize));
  }
  EXPECT_EQ(Leftovers(report == kOk ? std::set<std::string>{"qvcsp.tgz"} : std::set<std::string>{}),
            std::set<std::string>{});
}

const RangeStatusCase kRangeStatuses[] = {
    {"RangeNotSatisfiable", 416, kOk},
    {"Forbidden", 403, "DownloadFailed(Error: Forbidden (403)"},
    {"Gone", 410, "DownloadFailed(Error: Gone (410)"},
};

INSTANTIATE_TEST_SUITE_P(Service, RangeStatusTest, ::testing::ValuesIn(kRangeStatuses), CaseName());

struct RestCase {
  const char* name;
  // The service's parameters for the file (see files() and rest()).
  std::string file;
  std::vector<std::string> asked;
  // The start of the report.
  std::string report;
};

class RestTest : public ResumeTest, public ::testing::WithParamInterface<RestCase> {};

// The first answer is cut; the service answers the request for the rest
// with a part as the case has it, whatever the request's condition.
TEST_P(RestTest, AppendsOnlyTheRestOfTheSameVersion) {
  const RestCase& c = GetParam();
  Cut({400000});
  const size_t before = ServiceRecords().size();
  const std::string report =
      DownloadFile(Address(kService, "/files/qvcsp.tgz?size=" + std::to_string(kFileSize) + "&" + c.file));
  EXPECT_EQ(report.rfind(c.report, 0), 0u) << report;
  EXPECT_EQ(Asked(before), c.asked);
  if (report == kOk) {
    EXPECT_TRUE(ReadFile(Stored("qvcsp.tgz")) == Content(kFileSize)) << "the stored file differs from the served one";
  }
  EXPECT_EQ(Leftovers(report == kOk ? std::set<std::string>{"qvcsp.tgz"} : std::set<std::string>{}),
            std::set<std::string>{});
}

const std::vector<std::string> kWholeThenRest = {"GET whole", "GET rest"};
const std::vector<std::string> kStartedOver = {"GET whole", "GET rest", "GET whole"};

const RestCase kRests[] = {
    {"TheRest", "etag=v1&ranges=1", kWholeThenRest, kOk},
    // A first answer without a length leaves the part to tell it, and the
    // file is held to it.
    {"TheRestOfAFileOfUntoldLength", "etag=v1&ranges=1&chunked=1", kWholeThenRest, kOk},
    {"APartEndingEarlyOfAFileOfUntoldLength",
     "etag=v1&ranges=1&chunked=1&rest.nolength=1&rest.drop=500000&rest.notify=1", kWholeThenRest,
     "DownloadFailed(The download was incomplete: "},
    // Not the rest: the whole file, at once.
    {"APartEndingBeforeTheFile", "etag=v1&ranges=1&rangeshort=1", kStartedOver, kOk},
    {"ABodyShorterThanItsPart", "etag=v1&ranges=1&rangelength=-1000", kStartedOver, kOk},
    {"ABodyLongerThanItsPart", "etag=v1&ranges=1&rangelength=1000", kStartedOver, kOk},
    // A date conditions the rest only where the file had gone unchanged a
    // minute when it was sent; else the whole file is asked for again.
    {"AnOldDate", "modified=Mon%2C%2002%20Jan%202023%2010%3A00%3A00%20GMT&ranges=1", kWholeThenRest, kOk},
    {"AFreshDate", "modified=now&ranges=1", {"GET whole", "GET whole"}, kOk},
};

INSTANTIATE_TEST_SUITE_P(Service, RestTest, ::testing::ValuesIn(kRests), CaseName());

TEST_F(ResumeTest, TriesRunningOutFailTheStepOnce) {
  Serve("qvcsp.tgz", kFileSize);
  Cut(std::vector<long>(Downloader::kResumeTries + 1, 200000));
  const std::string report = DownloadFile(Address(kNginx, "/qvcsp.tgz"));
  EXPECT_EQ(report.rfind("DownloadFailed(The download was incomplete: ", 0), 0u) << report;
  EXPECT_NE(report.find(" of 3000000 bytes received.)"), std::string::npos) << report;
  EXPECT_EQ(Statuses().size(), size_t{Downloader::kResumeTries + 1});
  EXPECT_EQ(Leftovers(), std::set<std::string>{});
}

TEST_F(ResumeTest, TheBarKeepsItsPlaceAndCancelStopsThePause) {
  downloader_->SetFirstResumePause(10s);
  Serve("qvcsp.tgz", kFileSize);
  Cut({400000});
  downloader_->DownloadFile(Address(kNginx, "/qvcsp.tgz"));
  ASSERT_TRUE(WaitForThePause());
  const TransferFigures figures = downloader_->GetTransferFigures();
  EXPECT_TRUE(figures.active);
  EXPECT_GT(figures.received, 0);
  EXPECT_EQ(figures.expected, static_cast<std::int64_t>(kFileSize));
  EXPECT_EQ(figures.resumeTries, Downloader::kResumeTries);
  EXPECT_DOUBLE_EQ(downloader_->GetProgress(), static_cast<double>(figures.received) / kFileSize);

  downloader_->CancelDownload();
  EXPECT_EQ(model->reports, std::vector<std::string>{"DownloadFailed()"}) << "at once";
  PumpFor(500ms);
  EXPECT_EQ(model->reports.size(), 1u);
  EXPECT_EQ(Statuses().size(), 1u) << "no resume after the cancel";
  EXPECT_FALSE(downloader_->GetTransferFigures().active);
  EXPECT_EQ(Leftovers(), std::set<std::string>{});
}

}  // namespace
