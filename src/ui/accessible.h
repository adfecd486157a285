#pragma once
#include <wx/string.h>

class wxWindow;

// What assistive technologies are told of a window beyond what its GTK
// widget tells them itself. The toolkit's own accessibility support is not
// built in; these set the widget's ATK object directly.

// The roles of the self-drawn windows.
enum class AccessibleRole { Link, List, ListItem };

void SetAccessibleName(wxWindow* window, const wxString& name);
void SetAccessibleDescription(wxWindow* window, const wxString& description);
void SetAccessibleRole(wxWindow* window, AccessibleRole role);
// Names a control after the label beside it (without its colon), and relates
// the two, as GTK does for a label given a mnemonic widget.
void LabelControl(wxWindow* control, wxWindow* label);
