/*
 * Runs the print dialog with a suggested PDF file and lets the window's close button work
 * meanwhile. printPage() swaps GDK's event handler for one that picks out the window's delete
 * event and passes the rest to GTK, then restores the usual one. cancelDialogsOf() answers open
 * dialogs from outside.
 */
#include "printing.hpp"

#include "print_file.hpp"
#include "save_file.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace tallimore {
namespace {

void suggestPrintFile(GtkPrintSettings *settings) {
  GDateTime *now = g_date_time_new_now_local();
  const std::string path = printFilePath(
      documentsFolder(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS), g_get_home_dir()),
      g_date_time_get_year(now), g_date_time_get_month(now), g_date_time_get_day_of_month(now));
  g_date_time_unref(now);
  // Null when the path cannot be made a URI; the output file is then left unset and only the
  // format is suggested.
  if (char *uri = g_filename_to_uri(path.c_str(), nullptr, nullptr)) {
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
  }
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
}

// What the event handler needs while the dialog runs.
struct CloseWatch {
  GdkWindow *window; // compared only: the window may go meanwhile
  const std::function<void()> &onCloseAsked;
};

void onEventWhilePrinting(GdkEvent *event, gpointer data) {
  const auto *watch = static_cast<const CloseWatch *>(data);
  // The delete event is not passed on to GTK, so the callback alone decides what a close does.
  if (event->type == GDK_DELETE && event->any.window == watch->window)
    watch->onCloseAsked();
  else
    gtk_main_do_event(event);
}

} // namespace

void printPage(WebKitWebView *view, GtkWindow *window, const std::function<void()> &onCloseAsked) {
  // `watch` lives on this stack frame and refers to the caller's callback, so the handler must be
  // replaced before returning. That works because run_dialog returns only when the dialog has
  // ended.
  CloseWatch watch{gtk_widget_get_window(GTK_WIDGET(window)), onCloseAsked};
  gdk_event_handler_set(onEventWhilePrinting, &watch, nullptr);
  WebKitPrintOperation *operation = webkit_print_operation_new(view);
  GtkPrintSettings *printSettings = gtk_print_settings_new();
  suggestPrintFile(printSettings);
  webkit_print_operation_set_print_settings(operation, printSettings);
  g_object_unref(printSettings);
  webkit_print_operation_run_dialog(operation, window);
  g_object_unref(operation);
  gdk_event_handler_set([](GdkEvent *event, gpointer) { gtk_main_do_event(event); }, nullptr,
                        nullptr);
}

void cancelDialogsOf(GtkWindow *window) {
  GList *toplevels = gtk_window_list_toplevels();
  for (GList *item = toplevels; item; item = item->next) {
    if (!GTK_IS_DIALOG(item->data))
      continue;
    // Climbs the chain of owners: a dialog over a print dialog over `window` is found at the
    // second step.
    for (GtkWindow *owner = gtk_window_get_transient_for(GTK_WINDOW(item->data)); owner;
         owner = gtk_window_get_transient_for(owner)) {
      if (owner == window) {
        // A response, unlike destroying the dialog, lets the code waiting on it take its ordinary
        // cancel path.
        gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CANCEL);
        break;
      }
    }
  }
  // Only the list is freed; the windows in it belong to GTK.
  g_list_free(toplevels);
}

} // namespace tallimore
