/*
 * Passes names, descriptions, roles and label links from wx windows to ATK, the interface GTK
 * offers to screen readers. The setters go through AccessibleOf, which finds the accessible object
 * of the widget that matters. LabelControl builds on SetAccessibleName and then ties the two
 * objects together.
 */
#include "ui/accessible.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace {

// The widget that a reader meets: a multi-line text's view, not the
// scrolled window around it.
AtkObject* AccessibleOf(wxWindow* window) {
  GtkWidget* widget = window->GetHandle();
  if (GTK_IS_SCROLLED_WINDOW(widget) && gtk_bin_get_child(GTK_BIN(widget)) != nullptr)
    widget = gtk_bin_get_child(GTK_BIN(widget));
  return gtk_widget_get_accessible(widget);
}

AtkRole AtkRoleOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Link:
      return ATK_ROLE_LINK;
    case AccessibleRole::List:
      return ATK_ROLE_LIST;
    case AccessibleRole::ListItem:
      return ATK_ROLE_LIST_ITEM;
  }
  // Reached only by a value outside the enumerators handled above.
  return ATK_ROLE_UNKNOWN;
}

}  // namespace

void SetAccessibleName(wxWindow* window, const wxString& name) {
  atk_object_set_name(AccessibleOf(window), name.utf8_str());
}

void SetAccessibleDescription(wxWindow* window, const wxString& description) {
  atk_object_set_description(AccessibleOf(window), description.utf8_str());
}

void SetAccessibleRole(wxWindow* window, AccessibleRole role) {
  atk_object_set_role(AccessibleOf(window), AtkRoleOf(role));
}

void LabelControl(wxWindow* control, wxWindow* label) {
  wxString name = label->GetLabel();
  // "Folder : " loses its last blank, then the colon, then the blank before it, which leaves
  // "Folder". The label on screen is unchanged, since `name` is a copy.
  name.Trim();
  if (name.EndsWith(":")) name.RemoveLast().Trim();
  SetAccessibleName(control, name);
  AtkObject* controlObject = AccessibleOf(control);
  AtkObject* labelObject = AccessibleOf(label);
  // Each call records the relation on its first object only, so both directions are added.
  atk_object_add_relationship(controlObject, ATK_RELATION_LABELLED_BY, labelObject);
  atk_object_add_relationship(labelObject, ATK_RELATION_LABEL_FOR, controlObject);
}
