// Downloads one URL with the wizard's Downloader inside a running event loop
// and prints: seconds from start to report, bytes stored, peak resident
// memory in KiB. Usage: download_benchmark URL DOWNLOADS_DIR
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/webrequest.h>

#include "common/fail_on_assert.h"
#include "core/master_model.h"
#include "download/downloader.h"

namespace {

// Takes the downloader's single report and ends the event loop.
class ReportingModel : public MasterModel {
 public:
  ReportingModel() : MasterModel(nullptr) {}
  void OnDownloadSucceeded() override { Finish(true); }
  void OnDownloadFailed(const wxString& error) override {
    fprintf(stderr, "download failed: %s\n", static_cast<const char*>(error.utf8_str()));
    Finish(false);
  }
  bool succeeded = false;

 private:
  void Finish(bool ok) {
    succeeded = ok;
    wxEventLoopBase::GetActive()->Exit();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s URL DOWNLOADS_DIR\n", argv[0]);
    return 2;
  }
  FailOnAssert();
  wxInitializer initializer;
  if (!initializer.IsOk()) return 2;
  ReportingModel model;
  Downloader downloader(&model);
  downloader.SetBasePath(wxString::FromUTF8(argv[2]));
  // No display is needed: the transfer runs on the console event loop.
  wxConsoleEventLoop loop;
  wxEventLoopActivator activate(&loop);
  const auto start = std::chrono::steady_clock::now();
  downloader.DownloadFile(wxString::FromUTF8(argv[1]));
  if (!model.succeeded) loop.Run();
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  // The session's transfer timer is stopped while the console's timer
  // scheduler still exists: at the toolkit's clean-up it no longer does.
  wxWebSession::GetDefault().Close();
  if (!model.succeeded) return 1;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  printf("%.3f %lld %ld\n", seconds.count(),
         static_cast<long long>(wxFileName::GetSize(downloader.GetDstPath()).GetValue()), usage.ru_maxrss);
  return 0;
}
