/*
 * Shows one modal message box and blocks in a nested main loop until it is answered.
 */
#include "warning.hpp"

#include "app_info.hpp"
#include "icons.hpp"
#include "view_hooks.hpp"

#include <gtk/gtk.h>

namespace tallimore {

void showWarning(GtkWindow *owner, const std::string &text) {
  // Without a window this only sets the default icons, which the dialog then takes.
  setIcons(nullptr);
  // The "%s" keeps a percent sign in the text literal.
  GtkWidget *dialog = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), app_info::name);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  hooks::messageShown(GTK_WINDOW(dialog), text.c_str());
  gtk_window_present(GTK_WINDOW(dialog)); // shown with the keyboard focus: Return is OK
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

} // namespace tallimore
