// The keyboard focus: the page has it whenever the window is active, and a later start's
// knock brings the window to the front with it.
#pragma once

#include <string>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace tallimore {

// Focuses `view` now and each time `window` becomes active.
void focusPageWhenActive(GtkWindow *window, WebKitWebView *view);

// Brings `window` to the front with the keyboard focus, on behalf of a later start that
// handed over the desktop's activation `token` (may be empty).
void presentWindow(GtkWindow *window, const std::string &token);

} // namespace tallimore
