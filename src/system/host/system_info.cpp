/*
 * Works out the host's names, package format, architecture and utility location in the
 * constructor, and looks up directories on request. The default constructor delegates to the other
 * one with the two facts HostPlatform holds. InitOsInfo then picks a branch by OS, and only its
 * last branch probes files to choose between deb and rpm.
 */
#include "system/host/system_info.h"

#include <wx/convauto.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/textfile.h>

#include "system/host/host_platform.h"

namespace {

// Any line containing the word counts, whatever its key. A file that is missing or cannot be
// opened gives false.
bool LsbReleaseNamesUbuntu() {
  const wxString path = "/etc/lsb-release";
  if (!wxFileExists(path)) return false;
  wxTextFile file;
  if (!file.Open(path, wxConvAuto())) return false;
  for (size_t i = 0; i < file.GetLineCount(); ++i) {
    if (file[i].Contains("Ubuntu")) return true;
  }
  return false;
}

// Either marker file settles the answer by existing; the release file is read only when both are
// absent.
bool CheckIfDebianSystem() {
  if (wxFileExists("/etc/debian_version")) return true;
  if (wxFileExists("/etc/mcst_version")) return true;
  return LsbReleaseNamesUbuntu();
}

}  // namespace

SystemInfo::SystemInfo()
    : SystemInfo(HostPlatform::Get().GetOperatingSystemId(), HostPlatform::Get().GetNativeCpuArchitectureName()) {}

SystemInfo::SystemInfo(int osId, const wxString& nativeArchName) : osId_(osId) {
  InitOsInfo();
  InitArchInfo(nativeArchName);
}

void SystemInfo::InitOsInfo() {
  // wxOS_WINDOWS and wxOS_MAC are masks over several identifiers, hence the bit tests.
  // wxOS_UNKNOWN has no bits set, so an unknown host takes the Linux branch.
  if (osId_ & wxOS_WINDOWS) {
    osName_ = "windows";
    printableOsName_ = "Windows";
    qvverifyDir_ = "C:\\Program Files (x86)\\Quenvar\\CSP\\";
    qvverifyName_ = "qvverify.exe";
  } else if (osId_ & wxOS_MAC) {
    osName_ = "macos";
    printableOsName_ = "MacOS";
    qvverifyDir_ = "/opt/qvcsp/bin/";
    qvverifyName_ = "qvverify";
  } else {
    osName_ = "linux";
    printableOsName_ = "Linux";
    installerExtension_ = CheckIfDebianSystem() ? "deb" : "rpm";
    qvverifyDir_ = "/opt/qvcsp/bin/amd64/";
    qvverifyName_ = "qvverify";
  }
}

void SystemInfo::InitArchInfo(const wxString& nativeArchName) {
  // archName_ stays empty for an empty name.
  if (nativeArchName.empty()) return;
  const wxScopedCharBuffer narrow = nativeArchName.mb_str(wxConvLibc);
  if (narrow.data() != nullptr) archName_.assign(narrow.data(), narrow.length());
}

// Gives, for example, "Linux x86_64 deb". The extension is empty outside the Linux branch.
wxString SystemInfo::GetPrintableInfo() const {
  return printableOsName_ + " " + wxString(archName_.c_str(), wxConvLibc) + " " +
         wxString(installerExtension_.c_str(), wxConvLibc);
}

wxString SystemInfo::GetProgramDir() {
  return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
}

wxString SystemInfo::GetDownloadsDir() const {
  return wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Downloads);
}
