#include "download/storage_name.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/uri.h>

#include "core/outside_text.h"
#include "core/plain_file_name.h"
#include "download/response_head.h"

namespace storage_name {

namespace {

// The escapes decoded. wxURI::Unescape ends its result at an escaped NUL
// ("a.tgz%00.sh" would become "a.tgz"), so each part between NULs is
// decoded on its own and the NUL kept, for the name to be refused.
wxString UnescapeKeepingNul(const wxString& text) {
  wxString decoded;
  size_t from = 0;
  for (size_t at = text.find("%00"); at != wxString::npos; at = text.find("%00", from)) {
    decoded << wxURI::Unescape(text.Mid(from, at - from)) << wxUniChar(0);
    from = at + 3;
  }
  return decoded + wxURI::Unescape(text.Mid(from));
}

}  // namespace

wxString From(const wxString& suggested) {
  const wxString name = FromHeaderBytes(suggested);
  const wxString unescaped = UnescapeKeepingNul(name);
  const wxString last = wxFileName(unescaped.empty() ? name : unescaped).GetFullName();
  // A last part that names a directory is no file name.
  return last == "." || last == ".." ? wxString() : last;
}

// Only a plain name is stored: a hidden one could stand for one of the
// user's settings files, one with characters nobody sees could pass for
// another, and one that reads as an option, a remote file or standard input
// would be taken as such by the programs that get it.
wxString Problem(const wxString& name) {
  if (name.empty()) return _("The server suggested no usable file name.");
  if (!IsPlainFileName(name.utf8_string()))
    return wxString::Format(_("The server suggested a file name that cannot be used: %s"),
                            WithHiddenCharactersShown(name));
  return wxString();
}

}  // namespace storage_name
