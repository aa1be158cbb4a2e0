// A stand-in for the WebView2 engine, for testing the Windows host under Wine, where no
// real engine runs. Built as WebView2Loader.dll (placed beside tallimore.exe) and as
// EmbeddedBrowserWebView.dll (placed where the registry says the installed runtime is),
// it exports both entry points and answers through the program's own declarations of the
// interfaces. Everything it is asked is written, one line per call, to the file named by
// TALLIMORE_STANDIN_LOG, together with what it sees of the host window.
//
// TALLIMORE_STANDIN_MODE chooses its behaviour:
//   (empty)                     an engine that starts; handlers are called from a timer,
//                               that is, through the host's message loop, like the engine
//   refuse                      the creation call itself fails
//   fail-environment            the environment handler is told E_FAIL
//   fail-controller             the controller handler is told E_FAIL
//   hold                        the environment handler is never called
//   hold-controller             the controller handler is called only when the host
//                               window is destroyed, with E_ABORT, as the engine does
#include "win32/webview2.hpp"

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include <windows.h>

using namespace tallimore::wv2;

namespace {

std::wstring environmentValue(const wchar_t *name) {
  wchar_t value[1024];
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring{};
}

std::string utf8(const std::wstring &text) {
  if (text.empty())
    return {};
  const int wide = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), wide, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), wide, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

std::string text(const wchar_t *value) { return value ? utf8(value) : std::string("<null>"); }

// Appends one line to the log (opened for each line, so that nothing is lost when the
// process is ended abruptly).
void log(const std::string &line) {
  const std::wstring path = environmentValue(L"TALLIMORE_STANDIN_LOG");
  if (path.empty())
    return;
  if (FILE *file = _wfopen(path.c_str(), L"ab")) {
    std::fputs((line + "\n").c_str(), file);
    std::fclose(file);
  }
}

std::string rectText(const RECT &r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

std::string iconSize(HICON icon) {
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info))
    return "none";
  BITMAP bitmap{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  const LONG height = info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
  if (info.hbmColor)
    DeleteObject(info.hbmColor);
  if (info.hbmMask)
    DeleteObject(info.hbmMask);
  return std::to_string(bitmap.bmWidth) + "x" + std::to_string(height);
}

// What the host's window looks like right now.
void logWindow(const char *when, HWND window) {
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  wchar_t title[256] = L"";
  GetWindowTextW(window, title, 256);
  log(std::string("window ") + when + " rect=" + rectText(outer) + " client=" + rectText(client) +
      " screen=" + std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
      std::to_string(GetSystemMetrics(SM_CYSCREEN)) +
      " visible=" + std::to_string(IsWindowVisible(window) ? 1 : 0) +
      " foreground=" + std::to_string(GetForegroundWindow() == window ? 1 : 0) +
      " focus=" + std::to_string(GetFocus() == window ? 1 : 0) +
      " caption=" + std::to_string((style & WS_CAPTION) == WS_CAPTION ? 1 : 0) +
      " sysmenu=" + std::to_string(style & WS_SYSMENU ? 1 : 0) +
      " sizing=" + std::to_string(style & WS_THICKFRAME ? 1 : 0) +
      " minimize=" + std::to_string(style & WS_MINIMIZEBOX ? 1 : 0) +
      " maximize=" + std::to_string(style & WS_MAXIMIZEBOX ? 1 : 0) +
      " menu=" + std::to_string(GetMenu(window) != nullptr ? 1 : 0) + " title=" + utf8(title));
  log(std::string("icons ") + when +
      " large=" + iconSize(reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON))) +
      " small=" + iconSize(reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM))) +
      " expected-large=" + std::to_string(GetSystemMetrics(SM_CXICON)) + "x" +
      std::to_string(GetSystemMetrics(SM_CYICON)) +
      " expected-small=" + std::to_string(GetSystemMetrics(SM_CXSMICON)) + "x" +
      std::to_string(GetSystemMetrics(SM_CYSMICON)));
}

std::string mode() { return utf8(environmentValue(L"TALLIMORE_STANDIN_MODE")); }

// Calls queued for later, run by a thread timer from the host's message loop.
std::deque<std::function<void()>> later;

void CALLBACK runLater(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  while (!later.empty()) {
    const std::function<void()> call = std::move(later.front());
    later.pop_front();
    call();
  }
}

void callLater(std::function<void()> call) {
  later.push_back(std::move(call));
  SetTimer(nullptr, 0, 20, &runLater);
}

// Reference counting shared by the stand-in's objects (which live for the process).
template <typename Interface> class Object : public Interface {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }

private:
  ULONG references_ = 1;
};

// The placeholders: a call to any of them means the host used a slot it does not mean to.
#define STANDIN_CALL(name, params)
#define STANDIN_SKIP(name)                                                                         \
  HRESULT STDMETHODCALLTYPE unused_##name() override {                                             \
    log("unexpected " #name);                                                                      \
    return E_NOTIMPL;                                                                              \
  }

class Settings final : public Object<ICoreWebView2Settings> {
public:
  TALLIMORE_WV2_SETTINGS_SLOTS(STANDIN_CALL, STANDIN_SKIP)
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) override {
    log("put_AreDevToolsEnabled " + std::to_string(enabled));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) override {
    log("put_AreDefaultContextMenusEnabled " + std::to_string(enabled));
    return S_OK;
  }
};

class WebView final : public Object<ICoreWebView2> {
public:
  TALLIMORE_WV2_WEBVIEW_SLOTS(STANDIN_CALL, STANDIN_SKIP)
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings **settings) override {
    log("get_Settings");
    settings_.AddRef();
    *settings = &settings_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    log("Navigate " + text(uri));
    return S_OK;
  }

private:
  Settings settings_;
};

class Controller final : public Object<ICoreWebView2Controller> {
public:
  TALLIMORE_WV2_CONTROLLER_SLOTS(STANDIN_CALL, STANDIN_SKIP)
  void attach(HWND parent) { parent_ = parent; }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    log("put_Bounds " + rectText(bounds));
    logWindow("at-bounds", parent_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) override {
    log("MoveFocus " + std::to_string(reason));
    return closed_ ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    log("NotifyParentWindowPositionChanged");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    log(std::string("Close") + (IsWindow(parent_) ? " window-alive" : " window-gone"));
    closed_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2 **webView) override {
    log("get_CoreWebView2");
    webView_.AddRef();
    *webView = &webView_;
    return S_OK;
  }

private:
  HWND parent_ = nullptr;
  bool closed_ = false;
  WebView webView_;
};

// The engine puts a child window into the host's window. The stand-in only makes one when
// it holds the controller back: destroying the host window then aborts the creation.
ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *heldHandler = nullptr;

LRESULT CALLBACK childProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && heldHandler != nullptr) {
    log("controller-handler E_ABORT");
    std::exchange(heldHandler, nullptr)->Invoke(E_ABORT, nullptr);
    log("controller-handler returned");
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void holdController(HWND parent,
                    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *handler) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &childProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TallimoreStandInChild";
  RegisterClassW(&windowClass);
  CreateWindowExW(0, windowClass.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                  nullptr, windowClass.hInstance, nullptr);
  heldHandler = handler;
  log("holding-controller");
}

class Environment final : public Object<ICoreWebView2Environment> {
public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *handler) override {
    log("CreateCoreWebView2Controller");
    logWindow("at-controller", parent);
    controller_.attach(parent);
    handler->AddRef();
    if (mode() == "hold-controller") {
      holdController(parent, handler);
      return S_OK;
    }
    callLater([this, handler] {
      if (mode() == "fail-controller") {
        log("controller-handler E_FAIL");
        handler->Invoke(E_FAIL, nullptr);
      } else {
        log("controller-handler S_OK");
        handler->Invoke(S_OK, &controller_);
      }
      handler->Release();
      log("controller-handler returned");
    });
    return S_OK;
  }

private:
  Controller controller_;
};

Environment environment;

HRESULT start(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler) {
  const std::string behaviour = mode();
  if (behaviour == "refuse") {
    log("refused");
    return E_FAIL;
  }
  // The real runtime asks the handler for its own interface: so does the stand-in.
  void *asked = nullptr;
  if (FAILED(handler->QueryInterface(IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                     &asked)) ||
      asked == nullptr) {
    log("handler-does-not-answer-its-interface");
    return E_NOINTERFACE;
  }
  auto *const own =
      static_cast<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *>(asked);
  if (behaviour == "hold") {
    log("holding");
    return S_OK; // keeps the reference; never answers
  }
  callLater([own, behaviour] {
    if (behaviour == "fail-environment") {
      log("environment-handler E_FAIL");
      own->Invoke(E_FAIL, nullptr);
    } else {
      log("environment-handler S_OK");
      own->Invoke(S_OK, &environment);
    }
    own->Release();
    log("environment-handler returned");
  });
  return S_OK;
}

} // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, IUnknown *options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler) {
  log("CreateCoreWebView2EnvironmentWithOptions browserExecutableFolder=" +
      text(browserExecutableFolder) + " userDataFolder=" + text(userDataFolder) +
      " options=" + (options ? "set" : "<null>"));
  return start(handler);
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(
        bool flag, int runtimeKind, PCWSTR userDataFolder, IUnknown *options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler) {
  log("CreateWebViewEnvironmentWithOptionsInternal flag=" + std::to_string(flag ? 1 : 0) +
      " kind=" + std::to_string(runtimeKind) + " userDataFolder=" + text(userDataFolder) +
      " options=" + (options ? "set" : "<null>"));
  return start(handler);
}
