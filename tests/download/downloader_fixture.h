#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "build_settings.h"
#include "core/worker_fixture.h"
#include "download/downloader.h"

namespace qvtest {

inline constexpr char kSite[] = "https://" QV_HOST_SITE;
inline const std::string kOk = "DownloadSucceeded";

// The bytes the service sends for a file of `size` bytes.
std::string Content(size_t size);
std::set<std::string> Listing(const std::string& dir);

// A downloader on a scripted model, inside the sandbox, with a fresh
// downloads directory in the user's home.
class DownloaderTest : public WorkerFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs one download operation to its single report.
  std::string Run(const std::function<void()>& start);
  std::string DownloadFile(const std::string& url);
  std::string GetLink(const std::string& query, const std::string& form = "channel=0&name=Ivan");
  // Where the run's file of this name lies: a directory of the run's own in
  // the downloads directory.
  std::string Stored(const std::string& name) const;
  // What is left in the downloads directory besides the given files of the
  // run (and the user's own, `mine`).
  std::set<std::string> Leftovers(const std::set<std::string>& expected = {}, std::set<std::string> mine = {});

  std::string downloads_;
  std::set<std::string> tmpBefore_;
  std::unique_ptr<Downloader> downloader_;
};

}  // namespace qvtest
