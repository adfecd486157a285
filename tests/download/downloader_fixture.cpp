/*
 * Gives a download test a clean downloads directory and a fresh downloader, turns an asynchronous
 * operation into its one report string, and finds files left behind. SetUp clears the directory
 * and notes what /tmp holds before the downloader exists, so that Leftovers can tell new entries
 * from old ones. Run starts an operation and waits until the model has one more report; Stored and
 * Leftovers then look into the run's own directory.
 */
#include "download/downloader_fixture.h"

#include <sys/mount.h>

#include <filesystem>

#include "harness/sandbox_files.h"
#include "harness/wait.h"

namespace qvtest {

namespace fs = std::filesystem;

// The bytes count from 0 to 250 and start again. For size 600 the loop adds two patterns, 502
// bytes, and the last 98 come from the cut pattern; size 0 gives an empty string.
std::string Content(size_t size) {
  std::string pattern;
  for (int i = 0; i < 251; ++i) pattern += static_cast<char>(i);
  std::string body;
  while (body.size() + pattern.size() <= size) body += pattern;
  return body + pattern.substr(0, size - body.size());
}

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored)) names.insert(entry.path().filename().string());
  return names;
}

void DownloaderTest::SetUp() {
  ASSERT_TRUE(InSandbox());
  downloads_ = std::string(std::getenv("HOME")) + "/Загрузки";
  // A tmpfs that a test mounted here is detached first, or the removal would work inside the
  // mount; with none mounted the call fails and is ignored.
  umount2(downloads_.c_str(), MNT_DETACH);
  RemoveFile(downloads_);
  WriteFile(downloads_ + "/.keep", "");
  RemoveFile("/etc/astra_version");
  tmpBefore_ = Listing("/tmp");
  WorkerFixture::SetUp();
  downloader_ = std::make_unique<Downloader>(model);
  downloader_->SetBasePath(wxString::FromUTF8(downloads_));
  // A broken transfer is resumed at once, not after seconds.
  downloader_->SetFirstResumePause(10ms);
}

void DownloaderTest::TearDown() {
  downloader_.reset();
  Settle();
  umount2(downloads_.c_str(), MNT_DETACH);
  WorkerFixture::TearDown();
}

std::string DownloaderTest::Run(const std::function<void()>& start) {
  const size_t before = model->reports.size();
  start();
  EXPECT_TRUE(WaitFor(
      "the downloader's report", [&] { return model->reports.size() > before; }, 30s));
  // Time for a second, unwanted report to arrive.
  PumpFor(100ms);
  EXPECT_EQ(model->reports.size(), before + 1) << "exactly one report per attempt";
  return model->reports.size() > before ? model->reports[before] : "no report";
}

std::string DownloaderTest::DownloadFile(const std::string& url) {
  return Run([&] { downloader_->DownloadFile(wxString::FromUTF8(url)); });
}

std::string DownloaderTest::GetLink(const std::string& query, const std::string& form) {
  return Run([&] {
    downloader_->GetLinkAndDownloadCsp(wxString(kSite) + "/products/csp/downloads/v1/getlink" + query,
                                       wxString::FromUTF8(form));
  });
}

std::string DownloaderTest::Stored(const std::string& name) const {
  const std::string dir = downloader_->GetRunDir().utf8_string();
  EXPECT_EQ(fs::path(dir).parent_path().string(), downloads_);
  EXPECT_EQ(fs::path(dir).filename().string().rfind("quenvar-master-", 0), 0u) << dir;
  return dir + "/" + name;
}

std::set<std::string> DownloaderTest::Leftovers(const std::set<std::string>& expected, std::set<std::string> mine) {
  mine.insert(".keep");
  const std::string runDir =
      downloader_ ? fs::path(downloader_->GetRunDir().utf8_string()).filename().string() : std::string();
  std::set<std::string> left;
  for (const std::string& name : Listing(downloads_)) {
    // Inside the run's directory only unexpected files count; without a downloader runDir is
    // empty, and the directory itself is a leftover.
    if (name == runDir && !runDir.empty()) {
      for (const std::string& file : Listing(downloads_ + "/" + name))
        if (!expected.count(file)) left.insert(name + "/" + file);
    } else if (!mine.count(name)) {
      left.insert(name);
    }
  }
  for (const std::string& name : Listing("/tmp")) {
    if (!tmpBefore_.count(name) && name.rfind("wxd", 0) == 0) left.insert("/tmp/" + name);
  }
  return left;
}

}  // namespace qvtest
