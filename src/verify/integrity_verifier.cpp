/*
 * Runs one check at a time and reports its course to the model. VerifyDistr vets the command
 * through BuildArgv and RefuseArguments before it starts a process, then starts the child and the
 * deadline timer. OnProcessFinished gives the verdict in either case: after the utility's own
 * exit, or after OnDeadline has stopped the child and its end event arrives. The timer, timedOut_
 * and failureText_ belong to the current check and are reset when the next begins.
 */
#include "verify/integrity_verifier.h"

#include <optional>
#include <string>
#include <vector>

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "core/master_model.h"
#include "core/outside_text.h"
#include "system/process/child_command.h"
#include "system/process/child_process.h"
#include "verify/verification_words.h"

IntegrityVerifier::IntegrityVerifier(MasterModel* model, const wxString& utilityName)
    : model_(model), utilityName_(utilityName), deadlineTimer_(this) {
  Bind(wxEVT_END_PROCESS, &IntegrityVerifier::OnProcessFinished, this);
  Bind(wxEVT_TIMER, &IntegrityVerifier::OnDeadline, this);
}

IntegrityVerifier::~IntegrityVerifier() { process_.LetGo(/*stop=*/true); }

void IntegrityVerifier::VerifyDistr(const wxString& utilityDir, const wxString& archivePath,
                                    const wxString& command) {
  failureText_.clear();
  timedOut_ = false;
  deadlineTimer_.Stop();
  // The child runs in the archive's folder, because the command names the archive by its bare file
  // name.
  const wxString workingDir = wxFileName(archivePath).GetPath(wxPATH_GET_VOLUME);
  const wxArrayString argv = BuildArgv(utilityDir, utilityName_, command);
  if (argv.empty()) {
    Report(IntegrityStatus::LaunchFailed);
    return;
  }
  failureText_ = RefuseArguments(argv, archivePath);
  if (!failureText_.empty()) {
    Report(IntegrityStatus::LaunchFailed);
    return;
  }
  process_.LetGo(/*stop=*/true);
  ChildProcess& process = process_.Renew();
  // A child that ends at once terminates inside the start: its verdict is
  // held back until Running has been reported.
  starting_ = true;
  finishedEarly_ = IntegrityStatus::NotChecked;
  const bool started = process.Start(ChildCommand(argv).In(workingDir).AsGroupLeader());
  starting_ = false;
  if (!started) {
    Report(IntegrityStatus::LaunchFailed);
    return;
  }
  Report(IntegrityStatus::Running);
  // No timer for a child that has already ended: OnProcessFinished, which would stop it, has run
  // and will not come again for this child.
  if (finishedEarly_ != IntegrityStatus::NotChecked) {
    Report(finishedEarly_);
    return;
  }
  deadlineTimer_.StartOnce(static_cast<int>(deadline_.count()));
}

wxArrayString IntegrityVerifier::BuildArgv(const wxString& utilityDir, const wxString& utilityName,
                                           const wxString& command) {
  // Quotes and backslashes are read as a Unix shell would, but no variables or patterns are
  // expanded.
  wxArrayString words = wxCmdLineParser::ConvertStringToArgs(command, wxCMD_LINE_SPLIT_UNIX);
  if (words.empty()) return wxArrayString();
  // utilityDir is put in front as it is, so it has to end in a separator. With /opt/x/ and a
  // utility named check, ./check becomes /opt/x/check and is accepted, while ../y/check becomes
  // /opt/y/check and yields an empty list.
  wxFileName program(utilityDir + words[0]);
  program.Normalize(wxPATH_NORM_DOTS);
  const wxFileName utility(utilityDir + utilityName);
  if (program.GetFullPath() != utility.GetFullPath()) return wxArrayString();
  words[0] = utility.GetFullPath();
  return words;
}

wxString IntegrityVerifier::RefuseArguments(const wxArrayString& argv, const wxString& archivePath) {
  std::vector<std::string> arguments;
  for (size_t i = 1; i < argv.size(); ++i) arguments.push_back(argv[i].utf8_string());
  const wxFileName archive(archivePath);
  const std::optional<VerificationWords::Refusal> refused = VerificationWords::Refused(
      arguments, archive.GetFullName().utf8_string(), archive.GetPath(wxPATH_GET_VOLUME).utf8_string());
  if (!refused) return wxString();
  // The cited words come from the command text, so hidden characters are made visible before they
  // reach the message.
  return wxString::Format(RefusalText(refused->rule), WithHiddenCharactersShown(wxString::FromUTF8(refused->cited)));
}

wxString IntegrityVerifier::RefusalText(VerificationWords::Rule rule) {
  switch (rule) {
    case VerificationWords::Rule::ArchiveNotOnce:
      return _("The verification command does not name the downloaded archive exactly once, so it was not run: %s");
    case VerificationWords::Rule::NamesAPath:
      return _("The verification command names a file other than the downloaded archive, so it was not run: %s");
    case VerificationWords::Rule::ReservedForm:
      break;
  }
  return _("The verification command holds a word that may stand for another file (standard input, a file of "
           "words, a home or parent folder, an escaped or hidden name), so it was not run: %s");
}

void IntegrityVerifier::OnProcessFinished(wxProcessEvent&) {
  // The check is over, so its deadline no longer counts. Where the deadline has already passed,
  // the check fails even if the utility still managed to exit with success.
  deadlineTimer_.Stop();
  // The utility's output is not shown; the child has been drained.
  const IntegrityStatus verdict =
      process_.Get()->Result().Succeeded() && !timedOut_ ? IntegrityStatus::Passed : IntegrityStatus::Failed;
  if (timedOut_)
    failureText_ = wxString::Format(
        _("The integrity check did not finish within %lld seconds and was stopped."),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(deadline_).count()));
  // Still inside Start: VerifyDistr reports this verdict after Running, so the model gets the two
  // in order.
  if (starting_) {
    finishedEarly_ = verdict;
    return;
  }
  Report(verdict);
}

void IntegrityVerifier::OnDeadline(wxTimerEvent&) {
  timedOut_ = true;
  // Its end, now soon, reports the failure.
  if (ChildProcess* running = process_.Get()) running->Stop();
}

void IntegrityVerifier::Report(IntegrityStatus status) {
  status_ = status;
  model_->OnIntegrityStatus(status);
}
