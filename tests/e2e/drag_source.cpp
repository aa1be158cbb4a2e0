// A window to drag a URI from, as a file manager or a browser's address bar would:
//   drag-source <uri>
// Shows a 120 x 120 window titled "drag-source" at the screen's top left corner; a drag
// started on it with the mouse offers <uri> as text/uri-list. Reports on standard
// output, one line each: "ready" once it is shown, "begun" when a drag starts, "over"
// once the drag has found a drop target's window under the pointer (and told it so),
// "sent" when a drop target took the URI, "ended" when the drag is over.
#include <gtk/gtk.h>

#include <cstdio>

namespace {

void say(const char *line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

void onDataGet(GtkWidget *, GdkDragContext *, GtkSelectionData *data, guint, guint, gpointer uri) {
  gchar *uris[] = {static_cast<gchar *>(uri), nullptr};
  gtk_selection_data_set_uris(data, uris);
  say("sent");
}

// GTK has no signal for the drag reaching a target's window: the context is looked at
// every few milliseconds until it names one.
gboolean reportTarget(gpointer context) {
  if (!gdk_drag_context_get_dest_window(static_cast<GdkDragContext *>(context)))
    return G_SOURCE_CONTINUE;
  say("over");
  return G_SOURCE_REMOVE;
}

guint targetWatch = 0;

void onBegin(GtkWidget *, GdkDragContext *context, gpointer) {
  say("begun");
  targetWatch = g_timeout_add_full(G_PRIORITY_DEFAULT, 10, reportTarget, g_object_ref(context),
                                   g_object_unref);
}

void onEnd(GtkWidget *, GdkDragContext *, gpointer) {
  if (targetWatch)
    g_source_remove(targetWatch);
  targetWatch = 0;
  say("ended");
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2 || !gtk_init_check(nullptr, nullptr)) {
    std::fputs("usage: drag-source <uri> (with a display)\n", stderr);
    return 2;
  }
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget *area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  const GtkTargetEntry uriList = {const_cast<gchar *>("text/uri-list"), 0, 0};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, &uriList, 1,
                      GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_LINK | GDK_ACTION_MOVE));
  g_signal_connect(area, "drag-data-get", G_CALLBACK(onDataGet), argv[1]);
  g_signal_connect(area, "drag-begin", G_CALLBACK(onBegin), nullptr);
  g_signal_connect(area, "drag-end", G_CALLBACK(onEnd), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget *, GdkEvent *, gpointer) {
                     say("ready");
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
