#pragma once
#include <wx/string.h>

// The name a downloaded file is stored under, from the name its answer
// suggests (a Content-Disposition name as the toolkit reads it, or the
// address's last part).
namespace storage_name {

// Its escapes decoded, without any directory part it had or gained; empty
// when nothing of it can name a file.
wxString From(const wxString& suggested);
// Why a name cannot be stored, or empty when it can.
wxString Problem(const wxString& name);

}  // namespace storage_name
