#include "view_hooks.hpp"

namespace tallimore::hooks {
void viewCreated(GtkWindow *, WebKitWebView *) {}
void contextMenuRefused() {}
void windowPresented() {}
} // namespace tallimore::hooks
