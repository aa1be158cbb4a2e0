// The benchmark's build of the GTK host hooks: `tallimore-bench` is the real launcher
// and host with only the progress report added, so its start-up is the program's own.
// With TALLIMORE_BENCH_PROXY set (a proxy URI), every network request of the engine
// goes through that proxy: the benchmark points it at a server that never answers, to
// time the start on a network that hangs.
#include "load_report.hpp"
#include "view_hooks.hpp"

#include <webkit2/webkit2.h>

#include <cstdlib>

namespace tallimore::hooks {
namespace {

void routeThroughProxy(WebKitWebView *view, const char *proxy) {
  WebKitWebsiteDataManager *data =
      webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view));
  WebKitNetworkProxySettings *settings = webkit_network_proxy_settings_new(proxy, nullptr);
  webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                         settings);
  webkit_network_proxy_settings_free(settings);
}

} // namespace

void viewCreated(GtkWindow *, WebKitWebView *view) {
  if (const char *proxy = std::getenv("TALLIMORE_BENCH_PROXY"))
    routeThroughProxy(view, proxy);
  bench::reportProgress(view);
}
void navigationRefused(const char *) {}
void contextMenuRefused() {}
void messageShown(GtkWindow *, const char *) {}
void windowPresented() {}

} // namespace tallimore::hooks
