// The desktop's light/dark preference, passed on to GTK, from whose settings WebKit
// derives the page's prefers-color-scheme.
#pragma once

namespace tallimore {

// Asks the desktop's settings portal for its colour scheme and, when the answer comes,
// applies an explicit preference (dark or light) to GTK's settings; the page follows at
// once. Returns at once: a slow or hung portal never holds up the window. Without a
// session bus, a portal or a preference nothing changes. Call after GTK is initialised.
void followDesktopColourScheme();

} // namespace tallimore
