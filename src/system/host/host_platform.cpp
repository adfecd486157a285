/*
 * Queries the kernel on the first Get and shares that one answer from then on.
 */
#include "system/host/host_platform.h"

#include <sys/utsname.h>

#include <cstring>

HostPlatform::HostPlatform() {
  utsname names{};
  // On failure the OS stays unknown and the machine name empty.
  if (uname(&names) != 0) return;
  if (std::strcmp(names.sysname, "Linux") == 0) osId_ = wxOS_UNIX_LINUX;
  machine_ = wxString(names.machine, wxConvLibc);
}

const HostPlatform& HostPlatform::Get() {
  static const HostPlatform platform;
  return platform;
}
