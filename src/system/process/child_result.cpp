/*
 * Decodes the captured bytes and evens out line ends, so "a\r\nb" becomes "a\nb\n", while empty
 * output stays empty.
 */
#include "system/process/child_result.h"

#include <wx/convauto.h>

wxString ChildResult::OutputText() const {
  if (output.empty()) return wxString();
  wxString text(output.data(), wxConvAuto(), output.size());
  text.Replace("\r\n", "\n");
  if (!text.EndsWith("\n")) text += "\n";
  return text;
}
