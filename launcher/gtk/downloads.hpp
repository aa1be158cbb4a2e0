// The page's files through the desktop's own dialogs: a download the page starts (its
// backup, its spreadsheet) is saved where the user picks in the save dialog, and a file
// the page asks for (a backup to open) is picked in the open dialog.
#pragma once

#include <string>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace tallimore {

// From now on every download of `view`'s engine that is one of the page's own files (see
// isOwnDownload; `*pageUrl` is read at each download) asks where to save it in the
// desktop's save dialog over `window`, opened in the documents folder with the page's
// name made safe; cancelled, nothing is written. The file is written beside the chosen
// one and then replaces it; a failed write is named in a message. Any other download, and
// a second one while the dialog is open, is refused without a word. The page's file
// chooser is the desktop's open dialog. `pageUrl` outlives the view.
void useDesktopFileDialogs(WebKitWebView *view, GtkWindow *window, const std::string *pageUrl);

} // namespace tallimore
