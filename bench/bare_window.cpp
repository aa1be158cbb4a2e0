// The engine's floor for the start-up benchmark: the least a GTK 3 + WebKitGTK 4.1
// program does to show a page file in a window of the program's size. It loads the file
// named on its command line and reports its progress exactly as `tallimore-bench` does.
//   bare-window <page file>
#include "load_report.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

int main(int argc, char **argv) {
  // GTK takes its own options (--display and the like) out of the command line first.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "bare-window: no display\n");
    return 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare-window <page file>\n");
    return 2;
  }
  gchar *uri = g_filename_to_uri(argv[1], nullptr, nullptr);
  if (!uri) {
    std::fprintf(stderr, "bare-window: not an absolute path: %s\n", argv[1]);
    return 2;
  }

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare WebKitGTK");
  gtk_window_set_default_size(GTK_WINDOW(window), 1120, 860);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget *view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  tallimore::bench::reportProgress(WEBKIT_WEB_VIEW(view));

  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_main();
  return 0;
}
