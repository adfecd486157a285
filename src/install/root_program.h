#pragma once

// What the wizard and its two programs that pkexec runs as root agree on:
// their file names beside the wizard, their arguments, and the lines and
// exit statuses with which they refuse. Each program serves one task, so
// that each has a polkit action of its own, found by its path, whose prompt
// says what is being installed:
//
//   qvmaster-root-install ARCHIVE installed|shipped WORD...
//   qvmaster-root-browser PACKAGE SHA256
//
// WORDs are the verification command's arguments, as the wizard's own check
// ran the utility with them.
namespace root_program {
constexpr char kCspFileName[] = "qvmaster-root-install";
constexpr char kBrowserFileName[] = "qvmaster-root-browser";
constexpr char kInstalledVerifier[] = "installed";
constexpr char kShippedVerifier[] = "shipped";

// How root's programs refuse: the line they end with, which the window
// explains, and their exit status. The statuses stay clear of the
// installation scripts' 111 to 114 and of pkexec's 126 and 127; a child's
// status among them is passed on as a plain failure (1).
struct Refusal {
  const char* line;
  int status;
};
constexpr int kUsageStatus = 2;
constexpr int kFirstOwnStatus = 115;
constexpr int kLastOwnStatus = 119;
constexpr Refusal kArchiveChanged{"qvmaster-root-install: the archive changed after its integrity check", 115};
constexpr Refusal kArchiveUnchecked{"qvmaster-root-install: the archive could not be checked as root", 116};
constexpr Refusal kContentsRefused{"qvmaster-root-install: the archive's contents are refused", 117};
constexpr Refusal kNoCopy{"qvmaster-root: no copy of the file could be made for root", 118};
constexpr Refusal kPackageChanged{"qvmaster-root-browser: the package changed after it was downloaded", 115};
constexpr Refusal kOtherPackage{"qvmaster-root-browser: the package is not the browser asked for", 119};

// The packages that the archive's install.sh is asked for, in order.
constexpr const char* kCspPackages[] = {
    "qvcsp-rdr-gui-gtk", "qvcsp-qvtools-gtk", "lsb-qvcsp-ca-certs", "qvcsp-rdr-pcsc",   "qvcsp-rdr-esmart",
    "qvcsp-rdr-rutoken", "qvcsp-rdr-jacarta", "qvcsp-pki-cades",    "qvcsp-pki-plugin",
};
}  // namespace root_program
