#include "focus.hpp"

#include "view_hooks.hpp"
#include "x11_time.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tallimore {
namespace {

void onActiveChanged(GtkWindow *window, GParamSpec *, gpointer view) {
  if (gtk_window_is_active(window))
    gtk_widget_grab_focus(GTK_WIDGET(view));
}

} // namespace

void focusPageWhenActive(GtkWindow *window, WebKitWebView *view) {
  g_signal_connect(window, "notify::is-active", G_CALLBACK(onActiveChanged), view);
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

void presentWindow(GtkWindow *window, const std::string &token) {
  // The token carries the user's action time, which lets the window manager hand the
  // focus to a window that did not ask for it itself.
  if (!token.empty()) {
    gtk_window_set_startup_id(window, token.c_str());
    gtk_window_present(window);
  } else {
    // Without one, GTK would use the time of the user's last action in this window, and
    // X ignores a focus change older than the latest one (by now often another
    // program's). The knock itself is the user's action: use the server's "now".
    gtk_window_present_with_time(window, x11ServerTime(gtk_widget_get_window(GTK_WIDGET(window))));
  }
  hooks::windowPresented();
}

} // namespace tallimore
