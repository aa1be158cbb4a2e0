/*
 * Reads the X server's clock by a round trip to it.
 */
#include "x11_time.hpp"

#include <gdk/gdkx.h>

namespace tallimore {

guint32 x11ServerTime(GdkWindow *window) {
  return window && GDK_IS_X11_WINDOW(window) ? gdk_x11_get_server_time(window) : GDK_CURRENT_TIME;
}

} // namespace tallimore
