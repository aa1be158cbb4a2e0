/*
 * Restricts where the view can go by answering the engine's policy, context menu and drop events.
 * Each navigation is compared with the page's current URL and then allowed, turned into a download
 * or ignored; refusals are also reported to the hooks. A handler that returns TRUE has decided,
 * while FALSE leaves the engine to its default.
 */
#include "page_only.hpp"

#include "own_page.hpp"
#include "save_name.hpp"
#include "view_hooks.hpp"

#include <webkit2/webkit2.h>

#include <string_view>

namespace tallimore {
namespace {

gboolean onPolicyDecision(WebKitWebView *, WebKitPolicyDecision *decision,
                          WebKitPolicyDecisionType type, gpointer pageUrl) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE; // responses to allowed navigations: the engine's default
  WebKitNavigationAction *action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char *uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view target = uri ? uri : "";
  const std::string &page = *static_cast<const std::string *>(pageUrl);
  // A new-window request skips these checks and is refused even for the page's own URL. For a
  // navigation, the page's URL with "#top" added passes the first check.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (isOwnPage(target, page))
      return FALSE;
    // The page's own files (a link to a blob it made) are saved, never shown in its place.
    if (isOwnDownload(target, page)) {
      webkit_policy_decision_download(decision);
      return TRUE;
    }
  }
  webkit_policy_decision_ignore(decision);
  // `target` views a whole C string, the URI or "", so data() is null-terminated.
  hooks::navigationRefused(target.data());
  return TRUE;
}

gboolean onContextMenu(WebKitWebView *, WebKitContextMenu *, GdkEvent *, WebKitHitTestResult *,
                       gpointer) {
  hooks::contextMenuRefused();
  return TRUE;
}

} // namespace

void keepToOwnPage(WebKitWebView *view, const std::string *pageUrl) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(onPolicyDecision),
                   const_cast<std::string *>(pageUrl));
  // With the widget no longer a drop target, GTK offers it no drops, so none reaches the policy
  // check.
  gtk_drag_dest_unset(GTK_WIDGET(view));
}

void refuseContextMenu(WebKitWebView *view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), nullptr);
}

} // namespace tallimore
