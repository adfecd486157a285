/*
 * Carries out the work behind the controller's stages. The controller starts a step, the model
 * passes it to the downloader, verifier, installer or browser launcher, and their reports come
 * back through the On... methods to the controller. Some outcomes are decided here without a
 * worker, such as a missing verifier, a changed archive, an unsupported platform or a skipped
 * browser, and these reach the controller before the starting call returns. VerifyIntegrity has to
 * run before InstallCsp, which compares the archive with the stamp taken there.
 */
#include "core/master_model.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include <curl/curl.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/platinfo.h>

#include "build_settings.h"
#include "core/browser_packages.h"
#include "core/https_address.h"
#include "core/master_controller.h"
#include "install/root_program.h"

namespace {

constexpr char kCspEndpointPath[] = "/products/csp/downloads/v1/getlink";
constexpr char kTestPagePath[] = "/master/hello";

// Percent-encodes everything but the unreserved characters, so that a
// value can never add or change a field of the form.
wxString FormEncode(const wxString& value) {
  // The buffer is named so that the bytes outlive the call that reads them. As an example, "a&b=c"
  // becomes "a%26b%3Dc".
  const wxScopedCharBuffer utf8 = value.utf8_str();
  char* escaped = curl_easy_escape(nullptr, utf8.data(), static_cast<int>(utf8.length()));
  // A failed escape gives an empty field, not the raw value.
  if (escaped == nullptr) return wxString();
  const wxString result = wxString::FromAscii(escaped);
  curl_free(escaped);
  return result;
}

// The first number of a version text, read as strtol reads it and truncated
// to 32 bits.
std::int32_t LeadingNumber(const wxString& version) {
  // "22.9.1" gives 22; a text that does not start with a number, or an empty one, gives 0.
  const wxString first = version.BeforeFirst('.');
  const wxScopedCharBuffer narrow = first.mb_str(wxConvLibc);
  const char* text = narrow.data() != nullptr ? narrow.data() : "";
  return static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
}

}  // namespace

// Members are initialised in the order of their declaration, so systemInfo_ has to be declared
// before integrityVerifier_, which takes the verifier's name from it.
MasterModel::MasterModel(MasterController* controller)
    : controller_(controller),
      downloader_(this),
      integrityVerifier_(this, systemInfo_.GetQvverifyName()),
      installer_(this),
      browserLauncher_(this) {}

MasterModel::~MasterModel() = default;

wxString MasterModel::GetCspEndpoint() { return HttpsAddress(QV_HOST_SITE, kCspEndpointPath); }

std::string MasterModel::GetTestPageUrl() { return std::string("https://") + QV_HOST_SITE + kTestPagePath; }

wxString MasterModel::ComposeCspRequest(const wxString& name, const wxString& email,
                                        const std::string& osName, const std::string& extension) {
  return "channel=0&name=" + FormEncode(name) + "&email=" + FormEncode(email) +
         "&os=" + wxString(osName.c_str(), wxConvLibc) +
         "&installer=" + wxString(extension.c_str(), wxConvLibc);
}

void MasterModel::DownloadCsp(const wxString& name, const wxString& email) {
  downloader_.SetBasePath(systemInfo_.GetDownloadsDir());
  downloader_.GetLinkAndDownloadCsp(
      GetCspEndpoint(), ComposeCspRequest(name, email, systemInfo_.GetOsName(),
                                          systemInfo_.GetInstallerExtension()));
}

void MasterModel::OnDownloadSucceeded() {
  const wxString path = downloader_.GetDstPath();
  const wxString version = downloader_.GetVersion();
  const wxString integrityData = downloader_.GetIntegrityData();
  // Browser downloads end here too, and their path must not replace that of the checked CSP
  // archive.
  if (controller_->GetCurrentStage() == Stage::CspDownload)
    controller_->SetIntegrityData(path, version, integrityData);
  controller_->OnDownloadSucceeded();
}

wxString MasterModel::ComposeDownloadFailure(const wxString& error) {
  wxString message = error;
  // The line break is added only after a given error, so that the message never starts with an
  // empty line.
  if (!message.empty()) message += "\n";
  return message + _("Download failed. Please check your credentials and Internet connection.");
}

void MasterModel::OnDownloadFailed(const wxString& error) {
  controller_->OnDownloadFailed(ComposeDownloadFailure(error));
}

void MasterModel::VerifyIntegrity(const wxString& archivePath, const wxString& integrityData,
                                  bool useShippedVerifier) {
  const wxString dir = useShippedVerifier ? SystemInfo::GetProgramDir() : systemInfo_.GetQvverifyDir();
  // Stamped before the verifier starts, so that a change during the check is noticed as well. A
  // second attempt with the shipped verifier takes a new stamp.
  checkedArchive_ = FileStamp::Of(archivePath);
  archiveCheck_ = ArchiveCheck{useShippedVerifier, integrityData};
  // Directory and name are joined as they are, so dir has to end with a separator. The report
  // carries no reason, which lets the controller fall back from the installed verifier to the
  // shipped one.
  if (!wxFileExists(dir + systemInfo_.GetQvverifyName())) {
    controller_->OnIntegrityStatus(IntegrityStatus::LaunchFailed);
    return;
  }
  integrityVerifier_.VerifyDistr(dir, archivePath, integrityData);
}

void MasterModel::OnIntegrityStatus(IntegrityStatus status) {
  controller_->OnIntegrityStatus(status, integrityVerifier_.GetFailureText());
}

void MasterModel::InstallCsp(const wxString& archivePath) {
  // The archive lies where the user's own programs may write: one that has
  // changed since its check (while the user read the confirmation, say) is
  // not what was checked.
  const FileStamp now = FileStamp::Of(archivePath);
  // An empty stamp is refused without a comparison, so an archive that gives none is not installed
  // even if the earlier stamp was empty too.
  if (now.IsEmpty() || now != checkedArchive_) {
    // Said as root says it of its copy: the window explains both alike.
    controller_->OnInstallationFinished(InstallStatus::Failed,
                                        archivePath + "\n" + root_program::kArchiveChanged.line + "\n");
    return;
  }
  installer_.InstallCsp(archivePath);
}

void MasterModel::OnInstallationFinished(InstallStatus status, const wxString& details) {
  controller_->OnInstallationFinished(status, details);
}

void MasterModel::DownloadBrowser(BrowserOption choice) {
  const wxString url = BrowserPackageUrl(choice, systemInfo_.GetOsId(), systemInfo_.GetInstallerExtension(),
                                         systemInfo_.GetArchName());
  if (url.empty()) {
    // Goes through the model's own handler, so the user also sees the general advice about
    // credentials and connection.
    OnDownloadFailed("Bad platform");
    return;
  }
  downloader_.SetBasePath(systemInfo_.GetDownloadsDir());
  downloader_.DownloadFile(url);
}

bool MasterModel::IsDistributionThatSkipsFalkett() const {
  if (!(systemInfo_.GetOsId() & wxOS_UNIX_LINUX)) return false;
  // One of these marker files is enough; their contents are not read.
  for (const char* file : {"/etc/astra_version", "/etc/redos-release", "/etc/rosa-release"}) {
    if (wxFileExists(file)) return true;
  }
  return false;
}

void MasterModel::InstallBrowser() {
  const BrowserOption choice = controller_->GetBrowserChoice();
  // Yandex Browser is skipped by its installed version, Falkett by the distribution alone.
  const bool skip = (choice == BrowserOption::Yandex && IsYandexBrowserOk()) ||
                    (choice == BrowserOption::Falkett && IsDistributionThatSkipsFalkett());
  if (skip) {
    controller_->OnInstallationFinished(InstallStatus::SameOrNewerInstalled, wxString());
    return;
  }
  // The browser package was the last download, so the downloader's path now names it and no longer
  // the CSP archive.
  installer_.InstallBrowser(downloader_.GetDstPath());
}

bool MasterModel::IsVersionAtLeast(const wxString& installed, const wxString& minimum) {
  // Against a minimum of "22.9.1", an installed "22.1" passes (22 >= 22) and "21.11" does not. An
  // empty version counts as 0 and fails.
  return LeadingNumber(installed) >= LeadingNumber(minimum);
}

bool MasterModel::IsYandexBrowserOk() {
  return IsVersionAtLeast(installer_.GetYandexBrowserVersion(), kYandexMinimumVersion);
}

bool MasterModel::IsFalkettOk() { return IsVersionAtLeast(installer_.GetFalkettVersion(), kFalkettMinimumVersion); }

void MasterModel::LaunchBrowser() { browserLauncher_.OpenUrl(GetTestPageUrl()); }

wxString MasterModel::ComposeLaunchMessage(bool found) {
  const wxString lead =
      found ? _("Found suitable browser and opened url:\n")
            : _("Failed to find suitable browser. Open this link in any browser supporting GOST cryptography:\n");
  return lead + wxString(GetTestPageUrl().c_str(), wxConvLibc);
}

void MasterModel::OnBrowserLaunch(bool found) { controller_->OnBrowserStatus(found, ComposeLaunchMessage(found)); }

double MasterModel::GetProgress() { return downloader_.GetProgress(); }

TransferFigures MasterModel::GetTransferFigures() { return downloader_.GetTransferFigures(); }

wxString MasterModel::GetSystemInfo() { return systemInfo_.GetPrintableInfo(); }

wxString MasterModel::GetCspInfo() { return installer_.GetInstalledCspVersion(); }

void MasterModel::OnClose(Stage stage) {
  // Outside the download stages there is no transfer to cancel, but the installer is asked to
  // clean up at any stage.
  if (stage == Stage::CspDownload || stage == Stage::BrowserDownload) downloader_.CancelDownload();
  installer_.Cleanup();
}

int MasterModel::GetOsId() const { return systemInfo_.GetOsId(); }

BrowserOption MasterModel::GetBrowserChoice() const { return controller_->GetBrowserChoice(); }

Stage MasterModel::GetCurrentStage() const { return controller_->GetCurrentStage(); }

const std::vector<wxString>& MasterModel::GetYandexPossiblePaths() const {
  return browserLauncher_.GetYandexPossiblePaths();
}

const std::vector<wxString>& MasterModel::GetFalkettPossiblePaths() const {
  return browserLauncher_.GetFalkettPossiblePaths();
}
