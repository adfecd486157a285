#pragma once
#include <string>

#include <wx/string.h>

// Describes the host once: OS family, package format, architecture and the
// location of the installed integrity-check utility.
class SystemInfo {
 public:
  SystemInfo();
  // Describes a host with the given OS identifier and architecture name; the
  // Linux package format is still probed on this machine.
  SystemInfo(int osId, const wxString& nativeArchName);

  wxString GetPrintableInfo() const;
  int GetOsId() const { return osId_; }
  const std::string& GetOsName() const { return osName_; }
  const std::string& GetInstallerExtension() const { return installerExtension_; }
  const std::string& GetArchName() const { return archName_; }
  const wxString& GetQvverifyDir() const { return qvverifyDir_; }
  const wxString& GetQvverifyName() const { return qvverifyName_; }
  // Asked anew on every call: the user may change it while the wizard runs.
  wxString GetDownloadsDir() const;
  // The directory of the running executable, with a trailing separator:
  // what the package ships beside the wizard lies there.
  static wxString GetProgramDir();

 private:
  void InitOsInfo();
  void InitArchInfo(const wxString& nativeArchName);

  int osId_;
  std::string osName_;
  wxString printableOsName_;
  std::string installerExtension_;
  std::string archName_;
  wxString qvverifyDir_;
  wxString qvverifyName_;
};
