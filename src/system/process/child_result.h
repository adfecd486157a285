#pragma once
#include <string>

#include <wx/string.h>

// What a child process left, whichever way it ran.
struct ChildResult {
  bool started = false;
  // The child closed its output: `output` is complete (a bounded run keeps
  // only its end).
  bool outputComplete = false;
  // The child ended (before the deadline, for a bounded run), with this
  // exit code read as a signed byte, as the toolkit reads it for an
  // asynchronous child (exit(255) gives -1), or minus the signal's number
  // when a signal ended it.
  bool exited = false;
  int exitCode = -1;
  // What the child wrote, as bytes.
  std::string output;

  bool Succeeded() const { return exited && exitCode == 0; }
  // The output as text, line by line, each line ending in a line feed.
  wxString OutputText() const;
};
