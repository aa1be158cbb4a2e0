// The benchmark's build of the GTK host hooks: `tallimore-bench` is the real launcher
// and host with only the load report added, so its start-up is the program's own.
#include "load_report.hpp"
#include "view_hooks.hpp"

namespace tallimore::hooks {
void viewCreated(GtkWindow *, WebKitWebView *view) { bench::reportLoad(view); }
void navigationRefused(const char *) {}
void contextMenuRefused() {}
void messageShown(GtkWindow *, const char *) {}
void windowPresented() {}
} // namespace tallimore::hooks
