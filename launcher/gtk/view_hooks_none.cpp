/*
 * Empty bodies for the host's hooks, so its calls to them do nothing.
 */
#include "view_hooks.hpp"

namespace tallimore::hooks {
void viewCreated(GtkWindow *, WebKitWebView *) {}
void navigationRefused(const char *) {}
void contextMenuRefused() {}
void messageShown(GtkWindow *, const char *) {}
void windowPresented() {}
} // namespace tallimore::hooks
