#pragma once
#include <string>
#include <vector>

#include "build_settings.h"
#include "harness/demo_manifest.h"

// What the whole runs set up on the sandboxed test machine and read back
// from it: the demo distribution, the service's routes, polkit's answers,
// installed packages, pkexec's record of root's commands and the user's
// downloads. tests/harness/machine.py does the parts that the Python driver
// needs too.
namespace qvtest {

// The demo distribution's facts (tests/sandbox/demo/manifest.json).
inline const std::string kVersion = demo::kVersion;
inline const std::string kArchiveName = demo::kArchive;
inline const std::string kHttpsSite = "https://" QV_HOST_SITE;
inline const std::string kTestPage = kHttpsSite + demo::kRoutesTestPage;
inline const char* const kCspLink = demo::kRoutesLink;

// An environment variable's value, empty when it is not set.
std::string Env(const char* name);
// Runs tests/harness/machine.py with arguments; returns what it printed.
std::string Machine(const std::vector<std::string>& arguments);
// The first line of a text, without its end.
std::string FirstLine(const std::string& text);

std::string Downloads();
// The directory of the run's downloads in the user's downloads directory,
// or empty when there is none.
std::string RunDir();
std::string ArchivePath();
std::string UnpackedDir();
// The files in the downloads directory, those of the run's directory as
// "run/NAME".
std::vector<std::string> DownloadedFiles();

// Runs a shell command of the test's own set-up inside the sandbox.
void Shell(const std::string& command);
// Makes the demo distribution anew with options; what the service offers.
void Distribution(const std::string& options);
// Installs a demo browser package as if the user had before the run; the
// version differs from the offered one when given.
void BrowserInstalledBefore(const std::string& option, const std::string& package);
// Installs Quenvar CSP with the archive's own install.sh before the run.
void CspInstalledBefore(const std::string& option);
// Answers one of the wizard's addresses as the service's route says.
void Route(const std::string& path, const std::string& route);
// The genuine archive lies in the user's downloads from an earlier run; the
// service now sends a damaged one under another name, with the same
// verification command.
void StaleArchiveBesideADamagedOne();
// A file behind the address that arrives slowly, under a name of its own.
std::string SlowFile(const std::string& name);
// The installed utility, answering as told.
void InstalledVerifier(const std::string& body);
// polkit's answer to the user's pkexec: a rule's result for the command
// lines that contain `command`, and `otherwise` for the rest.
void PolkitAnswers(const std::string& command, const std::string& result, const std::string& otherwise = "YES");
// The sandbox's /tmp as full as it gets: nothing more can be made there, by
// root either; what it holds stays.
void FullTmp();

// The installed version of a package, or empty.
std::string PackageVersion(const std::string& package);
// What pkexec ran as root, by its own account in the system log: one
// command line a line.
std::string RootCommands();
// The wizard's program that pkexec runs, beside the wizard.
std::string RootProgram();
// The directories that the demo's install.sh ran from, one a line.
std::string CspRecord();
// What the demo browsers recorded of the pages they opened.
std::string Visits();
// What a demo browser records when it opens the plug-in test page: its
// executable and version, then the page.
std::string Visit(const std::string& browserAndVersion);

}  // namespace qvtest
