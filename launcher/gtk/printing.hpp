// Printing the page (with its print style) through GTK's print dialog.
#pragma once

#include <functional>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace tallimore {

// Runs the print dialog for `view` over `window` until the user ends it; "Print to File"
// offers today's bill in the documents folder (print_file.hpp). While the dialog holds
// the input, GTK drops a close of `window` (the window manager's close button):
// `onCloseAsked` is called for it instead.
void printPage(WebKitWebView *view, GtkWindow *window, const std::function<void()> &onCloseAsked);

// Ends every dialog that belongs to `window` (also a dialog of such a dialog) as its
// Cancel button would.
void cancelDialogsOf(GtkWindow *window);

} // namespace tallimore
