// Points where a build may watch the GTK host at work. The shipped program links
// view_hooks_none.cpp (they do nothing); the end-to-end tests link a build of their own
// that reports what happens and lets the tests read the running page.
#pragma once

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace tallimore::hooks {

// The window and its engine exist, fully set up, not yet navigated.
void viewCreated(GtkWindow *window, WebKitWebView *view);
// The engine was refused a navigation to `uri` (anything but the page).
void navigationRefused(const char *uri);
// The engine asked for its context menu and was refused.
void contextMenuRefused();
// A message dialog with `text` is about to be shown.
void messageShown(GtkWindow *dialog, const char *text);
// A later start asked this one to bring its window forward, and it did.
void windowPresented();

} // namespace tallimore::hooks
