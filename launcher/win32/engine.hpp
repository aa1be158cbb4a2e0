// Reaching the WebView2 engine without shipping anything beside the executable.
#pragma once

#include "webview2.hpp"

namespace tallimore::win32 {

// Starts creating a WebView2 environment for `userDataFolder` (null: the engine's default)
// and returns the creation call's result; `handler` is called later, through the thread's
// message loop, unless the result is a failure.
//
// The engine is looked for in this order:
// 1. WebView2Loader.dll in the executable's own folder (never the current folder or the
//    DLL search path), through its documented CreateCoreWebView2EnvironmentWithOptions,
//    when it carries a valid Authenticode signature by Microsoft (or, in a build with
//    TALLIMORE_UNSIGNED_LOADER for the tests, whatever it is);
// 2. where no such loader is there, the runtime as Microsoft's loader finds it, through its
//    EmbeddedBrowserWebView.dll, honouring the loader's documented overrides
//    (runtime_overrides.hpp): a fixed runtime folder when one is set (and then no other);
//    otherwise the installed Evergreen WebView2 Runtime, found through the registry
//    channel by channel (stable, beta, dev, canary unless the overrides pick or reverse
//    them; each per machine, then per user; a runtime older than the loader accepts is
//    passed over).
// When none is there, nothing is called and the result is
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND). A library is loaded by its full path, its own
// imports looked for in its folder and System32 only; once loaded it stays loaded.
HRESULT createEnvironment(const wchar_t *userDataFolder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler);

} // namespace tallimore::win32
