// The X server's current time, kept apart from the host: the X11 headers define
// macros (None, Status, ...) that clash with ordinary C++ names.
#pragma once

#include <gdk/gdk.h>

namespace tallimore {

// The server's time now, for a window on X11; GDK_CURRENT_TIME (0) elsewhere (Wayland)
// or without a window.
guint32 x11ServerTime(GdkWindow *window);

} // namespace tallimore
