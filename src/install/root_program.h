#pragma once

// What the wizard and the program that installs as root agree on: the
// program's file name beside the wizard, its two tasks, and how it says
// that the file it was given is not the one that was checked.
//
//   qvmaster-root-install install-csp ARCHIVE installed|shipped WORD...
//   qvmaster-root-install install-browser PACKAGE SHA256
//
// WORDs are the verification command's arguments, as the wizard's own check
// ran the utility with them.
namespace root_program {
constexpr char kFileName[] = "qvmaster-root-install";
constexpr char kInstallCsp[] = "install-csp";
constexpr char kInstallBrowser[] = "install-browser";
constexpr char kInstalledVerifier[] = "installed";
constexpr char kShippedVerifier[] = "shipped";
// The exit status when root's copy is not what the user's side checked; an
// installation script's own 115 is passed on as a plain failure.
constexpr int kChangedStatus = 115;
// The lines it writes then, which the window explains.
constexpr char kArchiveChanged[] = "qvmaster-root-install: the archive changed after its integrity check";
constexpr char kPackageChanged[] = "qvmaster-root-install: the package changed after it was downloaded";
// The packages that the archive's install.sh is asked for, in order.
constexpr const char* kCspPackages[] = {
    "qvcsp-rdr-gui-gtk", "qvcsp-qvtools-gtk", "lsb-qvcsp-ca-certs", "qvcsp-rdr-pcsc",   "qvcsp-rdr-esmart",
    "qvcsp-rdr-rutoken", "qvcsp-rdr-jacarta", "qvcsp-pki-cades",    "qvcsp-pki-plugin",
};
}  // namespace root_program
