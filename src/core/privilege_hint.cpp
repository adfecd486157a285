/*
 * Turns the log of a step that ran as root into one piece of translated advice for the user. A
 * fixed table pairs texts to look for with hints, and PrivilegeHint walks it from the top and
 * translates the hint of the first match. Root's refusals are matched through the constants of
 * root_program, while pkexec's messages are spelled out here and must agree with its wording to
 * the letter.
 */
#include "core/privilege_hint.h"

#include <wx/intl.h>

#include "install/root_program.h"

namespace {

// A line that may stand in the log, and the hint it calls for (a
// translation key). The first line found decides.
struct HintRule {
  // Sought as a case-sensitive substring anywhere in the log, so text before or after it does no
  // harm.
  const char* line;
  // Stays in English here: wxTRANSLATE only marks the text for the catalogue, and the lookup waits
  // until a hint is asked for, when the language is set.
  const char* hint;
};

// Shared by two rules, since either message means that no agent could ask for the password.
constexpr char kNoAgent[] = wxTRANSLATE(
    "No authentication agent is running on this desktop, so the administrator password could not be asked for. "
    "Start the wizard from the menu of a graphical desktop session and try again.");

// pkexec's answers come first: 126 for a dismissed prompt, 127 for a
// refusal or for a desktop without an authentication agent.
const HintRule kRules[] = {
    {"Error executing command as another user: Request dismissed",
     wxTRANSLATE("The administrator password prompt was closed, so nothing was installed. "
                 "Start the installation again and enter the password when asked.")},
    {"Error executing command as another user: Not authorized",
     wxTRANSLATE("Your account is not allowed to install software as administrator. "
                 "Ask your system administrator for that right, or to run the installation for you.")},
    {"Error creating textual authentication agent", kNoAgent},
    {"No authentication agent found", kNoAgent},
    // Root's refusals, each of its own cause.
    {root_program::kArchiveChanged.line,
     wxTRANSLATE("The archive changed after its integrity check, so nothing was installed from it: another "
                 "program may have replaced it. Start the installation again to download it anew.")},
    {root_program::kArchiveUnchecked.line,
     wxTRANSLATE("The archive could not be checked again as administrator, so nothing was installed from it: "
                 "there is no integrity utility that only the administrator can change, or its verification "
                 "command was refused. Show the installation details to your support service.")},
    {root_program::kContentsRefused.line,
     wxTRANSLATE("The archive's contents cannot be installed: its folder or its install.sh is missing, or it "
                 "holds files that are never installed (devices, pipes, or a link in place of its folder or of "
                 "install.sh), so nothing was installed from it. Show the installation details to your support "
                 "service.")},
    {root_program::kNoCopy.line,
     wxTRANSLATE("The administrator's copy of the download could not be made: there is not enough free space "
                 "in /var/tmp, or the file is far larger than any distribution. Free some space and start the "
                 "installation again.")},
    {root_program::kPackageChanged.line,
     wxTRANSLATE("The browser package changed after it was downloaded, so it was not installed: another "
                 "program may have replaced it. Start the installation again to download it anew.")},
    {root_program::kOtherPackage.line,
     wxTRANSLATE("The downloaded package is not the browser that was chosen, so it was not installed. Show "
                 "the installation details to your support service.")},
};

}  // namespace

wxString PrivilegeHint(const wxString& details) {
  // The table's order settles a log that holds several lines: with both "Request dismissed" and
  // root's kNoCopy line in it, the hint about the closed prompt is returned.
  for (const HintRule& rule : kRules) {
    // Without a catalogue entry, wxGetTranslation gives back the English text, so a match still
    // yields a hint.
    if (details.Contains(rule.line)) return wxGetTranslation(rule.hint);
  }
  return wxString();
}
