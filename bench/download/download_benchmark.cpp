// Downloads one URL with the wizard's Downloader and prints: seconds from
// start to report, peak resident memory in KiB, and the path of the stored
// file, which lies in a run directory of its own inside DOWNLOADS_DIR.
// Usage: download_benchmark URL DOWNLOADS_DIR [FIRST_RESUME_PAUSE_MS]
//
// It runs on the toolkit's own event loop, as the wizard does: that loop
// also serves GLib's main context, through which the desktop's proxy
// settings answer the downloader before the transfer starts. It therefore
// needs a display.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include <wx/app.h>

#include "common/fail_on_assert.h"
#include "core/master_model.h"
#include "download/desktop_proxy.h"
#include "download/downloader.h"

namespace {

// Takes the downloader's single report and ends the event loop.
class ReportingModel : public MasterModel {
 public:
  ReportingModel() : MasterModel(nullptr) {}
  void OnDownloadSucceeded() override { Finish(true); }
  void OnDownloadFailed(const wxString& error) override {
    std::fprintf(stderr, "download failed: %s\n", static_cast<const char*>(error.utf8_str()));
    Finish(false);
  }
  bool succeeded = false;

 private:
  void Finish(bool ok) {
    succeeded = ok;
    wxTheApp->ExitMainLoop();
  }
};

}  // namespace

// Outside any unnamed namespace: the application macro declares wxGetApp().
class DownloadApp : public wxApp {
 public:
  bool OnInit() override {
    FailOnAssert();
    long pause = 0;
    if ((argc != 3 && argc != 4) || (argc == 4 && !argv[3].ToLong(&pause))) {
      std::fprintf(stderr, "usage: %s URL DOWNLOADS_DIR [FIRST_RESUME_PAUSE_MS]\n", argv[0].utf8_str().data());
      return false;
    }
    model_ = std::make_unique<ReportingModel>();
    downloader_ = std::make_unique<Downloader>(model_.get());
    downloader_->SetBasePath(argv[2]);
    if (argc == 4) downloader_->SetFirstResumePause(std::chrono::milliseconds(pause));
    // In the wizard the service's link request comes first, and its lookup
    // of the desktop's proxy loads the resolver's modules once a process
    // (libproxy with its script runner, some 45 ms). One lookup before the
    // clock starts, so that the figure is the file download's, which asks
    // the resolver again. The answer comes inside the running loop, as the
    // wizard's start comes from a button's handler.
    proxy_.Ask(argv[1], [this](std::optional<ProxyRoute>, const wxString&) {
      start_ = std::chrono::steady_clock::now();
      downloader_->DownloadFile(argv[1]);
    });
    return true;
  }

  int OnRun() override {
    wxApp::OnRun();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start_;
    if (!model_->succeeded) return 1;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %ld %s\n", seconds.count(), usage.ru_maxrss, downloader_->GetDstPath().utf8_str().data());
    return 0;
  }

  int OnExit() override {
    // Gone while the toolkit still runs: the timers and requests belong
    // to it.
    downloader_.reset();
    model_.reset();
    return wxApp::OnExit();
  }

 private:
  std::unique_ptr<ReportingModel> model_;
  std::unique_ptr<Downloader> downloader_;
  DesktopProxy proxy_;
  std::chrono::steady_clock::time_point start_;
};

wxIMPLEMENT_APP(DownloadApp);
