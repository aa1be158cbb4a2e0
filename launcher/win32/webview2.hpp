// The WebView2 interfaces, from Microsoft's SDK header (the build fetches the SDK), and
// the one entry point the SDK does not declare: the installed runtime's own, which the
// SDK's loader calls and this program calls when no loader is beside it.
#pragma once

#include <windows.h>

#include <WebView2.h>

namespace tallimore::wv2 {

// The loader's documented export (WebView2Loader.dll), typed from the SDK's declaration.
inline constexpr char createEnvironmentExport[] = "CreateCoreWebView2EnvironmentWithOptions";
using CreateEnvironmentWithOptions = decltype(&::CreateCoreWebView2EnvironmentWithOptions);

// The installed runtime's entry point (EmbeddedBrowserWebView.dll): a one-byte flag
// (always true), the runtime kind (0: installed Evergreen runtime), the user-data folder,
// the options and the handler.
inline constexpr char createEnvironmentInternalExport[] =
    "CreateWebViewEnvironmentWithOptionsInternal";
using CreateEnvironmentInternal = HRESULT(STDMETHODCALLTYPE *)(
    bool alwaysTrue, int runtimeKind, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions *environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler);

} // namespace tallimore::wv2
