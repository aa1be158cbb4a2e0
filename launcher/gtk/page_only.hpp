// The view shows the page and nothing else: a link, a script or a dropped file or
// address could otherwise replace it with a foreign page that sees the stored rates.
#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace tallimore {

// From now on `view` goes only to the page at `*pageUrl` (see isOwnPage; read at each
// navigation, so it may be set later), opens no other window and takes no dropped files
// or links; a link to one of the page's own files (see isOwnDownload) is downloaded
// rather than shown. `pageUrl` outlives the view.
void keepToOwnPage(WebKitWebView *view, const std::string *pageUrl);

// The engine's context menu (with its Reload and Inspect items) is never shown.
void refuseContextMenu(WebKitWebView *view);

} // namespace tallimore
