// The window on Linux: a GTK 3 window filled by a WebKitGTK 4.1 view that shows the page.
// Its jobs are kept by concern in the files beside it: page_only (only the page, no
// context menu), key_commands and zoom_levels (the window's keys), printing, downloads
// (the page's files through the desktop's dialogs), close_barrier (a close keeps the last
// edit), crash_reload and focus.
#pragma once

#include "host.hpp"

#include <memory>

namespace tallimore {

// A visible window with its engine, made as `settings` say; GTK is initialised.
std::unique_ptr<WebView> makeGtkWebView(const WindowSettings &settings);

} // namespace tallimore
