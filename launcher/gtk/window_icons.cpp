/*
 * Decodes the embedded PNG icons on the first call only, makes them the default for windows, and
 * gives them to one window when asked.
 */
#include "icons.hpp"

#include <gtk/gtk.h>

namespace tallimore {

void setIcons(GtkWindow *window) {
  static GList *const icons = [] {
    GList *list = nullptr;
    for (const EmbeddedIcon &icon : embeddedIcons()) {
      GdkPixbufLoader *loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
      if (!loader)
        break;
      if (gdk_pixbuf_loader_write(loader, icon.png, icon.size, nullptr) &&
          gdk_pixbuf_loader_close(loader, nullptr)) {
        // The loader owns the pixbuf, so the list takes its own reference before the loader is
        // released.
        if (GdkPixbuf *pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
          list = g_list_append(list, g_object_ref(pixbuf));
      } else {
        gdk_pixbuf_loader_close(loader, nullptr);
      }
      g_object_unref(loader);
    }
    gtk_window_set_default_icon_list(list);
    return list; // kept for the whole process
  }();
  if (window && icons)
    gtk_window_set_icon_list(window, icons);
}

} // namespace tallimore
