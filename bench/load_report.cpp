#include "load_report.hpp"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>

namespace tallimore::bench {
namespace {

void onLoadChanged(WebKitWebView *, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED)
    return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  std::printf("loaded %lld\n", ns);
  std::fflush(stdout);
}

} // namespace

void reportLoad(WebKitWebView *view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
}

} // namespace tallimore::bench
