// How both programs of the start-up benchmark say that the page has loaded: one line
// on standard output, "loaded <ns>", where <ns> is the CLOCK_MONOTONIC time in
// nanoseconds at which the engine reported the main frame's load finished (after the
// document's load event). The benchmark subtracts the same clock's reading taken just
// before it started the process, so pipe and scheduling delays on the reading side do
// not count.
#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace tallimore::bench {

void reportLoad(WebKitWebView *view);

} // namespace tallimore::bench
