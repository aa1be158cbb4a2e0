// How both programs of the start-up benchmark report their progress: lines on standard
// output. An event is "<event> <ns>", where <ns> is the CLOCK_MONOTONIC time in
// nanoseconds at which it happened; the benchmark subtracts the same clock's reading
// taken just before it started the process, so pipe and scheduling delays on the
// reading side do not count.
//   painted <ns>  the window drew the page for the first time with content in it: the
//                 first draw of the view after the engine's first contentful paint
//   loaded <ns>   the engine reported the main frame's load finished (after the
//                 document's load event, which a hanging request may hold back forever)
// Once loaded, the programs also say where the benchmark clicks to type into the page:
//   field <x> <y> the centre of the electricity usage field, in screen pixels
#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace tallimore::bench {

// Call before the view first navigates.
void reportProgress(WebKitWebView *view);

} // namespace tallimore::bench
