#pragma once
#include <wx/platinfo.h>
#include <wx/string.h>

// The running platform as the toolkit names it, read once from the kernel
// (uname(2)): the toolkit's own platform information runs `uname` five
// times through a shell to learn the same two facts.
class HostPlatform {
 public:
  static const HostPlatform& Get();

  wxOperatingSystemId GetOperatingSystemId() const { return osId_; }
  // The machine hardware name exactly as `uname -m` prints it.
  const wxString& GetNativeCpuArchitectureName() const { return machine_; }

 private:
  HostPlatform();

  wxOperatingSystemId osId_ = wxOS_UNKNOWN;
  wxString machine_;
};
