// The Windows web view host: a top-level Win32 window filled by a WebView2 engine, on a
// thread in a single-threaded COM apartment.
#include "app_info.hpp"
#include "host.hpp"

#include "engine.hpp"
#include "utf16.hpp"
#include "webview2.hpp"

#include <string>
#include <string_view>
#include <utility>

#include <windows.h>

namespace tallimore {

namespace {

constexpr wchar_t windowClassName[] = L"TallimoreWindow";
// What the user is told when the engine cannot be started.
constexpr char runtimeMissingMessage[] =
    "This app needs the Microsoft Edge WebView2 Runtime, which is built into Windows 11 and "
    "most Windows 10 PCs.\n\nDownload it free from:\n"
    "https://developer.microsoft.com/microsoft-edge/webview2/";

// A file URL in a form that two spellings of one Windows path share: escapes decoded
// (to their byte values) and ASCII letters in lower case, as the engine may write the
// URL it was given in its own canonical form and Windows paths ignore case.
std::wstring comparableUrl(std::wstring_view url) {
  const auto hexDigit = [](wchar_t c) -> int {
    if (c >= L'0' && c <= L'9')
      return c - L'0';
    if (c >= L'a' && c <= L'f')
      return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
      return c - L'A' + 10;
    return -1;
  };
  std::wstring out;
  for (std::size_t i = 0; i < url.size(); ++i) {
    wchar_t c = url[i];
    if (c == L'%' && i + 2 < url.size() && hexDigit(url[i + 1]) >= 0 && hexDigit(url[i + 2]) >= 0) {
      c = static_cast<wchar_t>(hexDigit(url[i + 1]) * 16 + hexDigit(url[i + 2]));
      i += 2;
    }
    out += c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
  }
  return out;
}

// Where a window of `size` starts so as to sit in the middle of `screen`, rounded down
// (also when the window is larger than the screen).
int centred(int screen, int size) {
  const int room = screen - size;
  return room >= 0 ? room / 2 : -((1 - room) / 2);
}

// An owned reference to a COM object.
template <typename T> class ComRef {
public:
  ComRef() = default;
  ComRef(const ComRef &) = delete;
  ComRef &operator=(const ComRef &) = delete;
  ~ComRef() { reset(); }

  // Keeps `object` with a reference of its own.
  void keep(T *object) {
    if (object != nullptr)
      object->AddRef();
    reset();
    object_ = object;
  }
  void reset() {
    if (object_ != nullptr)
      std::exchange(object_, nullptr)->Release();
  }
  // For an out-parameter that hands over a reference.
  T **put() {
    reset();
    return &object_;
  }
  T *get() const { return object_; }
  T *operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

private:
  T *object_ = nullptr;
};

class Win32WebView;

// Receives the engine's calls: the two completions (environment, then controller) and
// every navigation about to start. The engine holds it as long as it likes, so it is
// reference counted and outlives its view if need be: once the view is gone, completions
// are ignored and navigations refused.
class EngineHandler final : public ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                            public ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                            public ICoreWebView2NavigationStartingEventHandler {
public:
  explicit EngineHandler(Win32WebView *view) : view_(view) {}
  void detach() { view_ = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0)
      delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Environment *environment) override;
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Controller *controller) override;
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2 *sender,
                                   ICoreWebView2NavigationStartingEventArgs *args) override;

private:
  Win32WebView *view_;
  LONG references_ = 1;
};

class Win32WebView final : public WebView {
public:
  explicit Win32WebView(const WindowSettings &settings)
      : debug_(settings.debug), autoFocus_(settings.autoFocus),
        userDataFolder_(toWide(settings.userDataFolder)), handler_(new EngineHandler(this)) {}
  Win32WebView(const Win32WebView &) = delete;
  Win32WebView &operator=(const Win32WebView &) = delete;

  ~Win32WebView() override {
    destroy();
    handler_->detach();
    handler_->Release();
  }

  // Creates, shows and focuses the window. False if there is no window.
  bool open(const WindowSettings &settings);

  // Starts the engine in the window and pumps the thread's messages until it is ready or
  // the window has been closed meanwhile. False when the engine was not found or refused
  // to start (the window is then gone too).
  bool startEngine();

  void environmentCreated(HRESULT result, ICoreWebView2Environment *environment);
  void controllerCreated(HRESULT result, ICoreWebView2Controller *controller);
  // Whether the engine may go to `url`: only the page's own URL, as given to navigate().
  bool mayNavigateTo(const wchar_t *url) const;

  void setSize(int width, int height, SizeHint hint) override;
  void navigate(const std::string &url) override;
  void run() override;
  void destroy() override;

private:
  enum class Start { Pending, Ready, Refused, Cancelled };

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static void registerClass(HINSTANCE instance, int iconResource);
  SIZE outerSize(SIZE client) const;
  void fitEngine();
  void focusEngine();
  void closeEngine();
  void engineFailed();
  bool keepToPage();
  void refuseExternalDrops();

  const BOOL debug_;
  const bool autoFocus_;
  const std::wstring userDataFolder_;
  EngineHandler *const handler_;

  HWND window_ = nullptr; // null once the window is destroyed
  bool closing_ = false;  // the window is being (or has been) destroyed
  bool running_ = false;  // run()'s loop is running: a destroyed window ends it
  Start start_ = Start::Pending;
  bool inEngineCall_ = false; // a creation call to the engine has not returned yet
  std::wstring pageUrl_;
  bool navigationPending_ = false;

  ComRef<ICoreWebView2Environment> environment_;
  ComRef<ICoreWebView2Controller> controller_;
  ComRef<ICoreWebView2> webView_;
};

HRESULT STDMETHODCALLTYPE EngineHandler::QueryInterface(REFIID iid, void **object) {
  if (object == nullptr)
    return E_POINTER;
  if (IsEqualIID(iid, __uuidof(IUnknown)) ||
      IsEqualIID(iid, IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler)) {
    *object = static_cast<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *>(this);
  } else if (IsEqualIID(iid, IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler)) {
    *object = static_cast<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *>(this);
  } else if (IsEqualIID(iid, IID_ICoreWebView2NavigationStartingEventHandler)) {
    *object = static_cast<ICoreWebView2NavigationStartingEventHandler *>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE EngineHandler::Invoke(HRESULT result,
                                                ICoreWebView2Environment *environment) {
  if (view_ != nullptr)
    view_->environmentCreated(result, environment);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE EngineHandler::Invoke(HRESULT result,
                                                ICoreWebView2Controller *controller) {
  if (view_ != nullptr)
    view_->controllerCreated(result, controller);
  else if (SUCCEEDED(result) && controller != nullptr)
    controller->Close();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE EngineHandler::Invoke(ICoreWebView2 *,
                                                ICoreWebView2NavigationStartingEventArgs *args) {
  if (args == nullptr)
    return E_POINTER;
  LPWSTR url = nullptr;
  const bool allowed =
      view_ != nullptr && SUCCEEDED(args->get_Uri(&url)) && view_->mayNavigateTo(url);
  CoTaskMemFree(url);
  // A dropped file or link, or anything the page might start, would replace the page.
  if (!allowed)
    args->put_Cancel(TRUE);
  return S_OK;
}

void Win32WebView::registerClass(HINSTANCE instance, int iconResource) {
  static bool registered = false;
  if (registered)
    return;
  const auto icon = [&](int width, int height) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(iconResource), IMAGE_ICON,
                                         width, height, LR_DEFAULTCOLOR));
  };
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &Win32WebView::windowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = icon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  windowClass.hIconSm = icon(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  windowClass.lpszClassName = windowClassName;
  registered = RegisterClassExW(&windowClass) != 0;
}

bool Win32WebView::open(const WindowSettings &settings) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  registerClass(instance, settings.iconResource);
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  if (settings.centre) {
    x = centred(GetSystemMetrics(SM_CXSCREEN), settings.width);
    y = centred(GetSystemMetrics(SM_CYSCREEN), settings.height);
  }
  // A parent given in the settings becomes the owner of this top-level window.
  CreateWindowExW(0, windowClassName, toWide(settings.title).c_str(), WS_OVERLAPPEDWINDOW, x, y,
                  settings.width, settings.height, static_cast<HWND>(settings.parent), nullptr,
                  instance, this);
  if (window_ == nullptr)
    return false;
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  SetForegroundWindow(window_);
  SetFocus(window_);
  return true;
}

bool Win32WebView::startEngine() {
  inEngineCall_ = true;
  const HRESULT requested = win32::createEnvironment(
      userDataFolder_.empty() ? nullptr : userDataFolder_.c_str(), handler_);
  inEngineCall_ = false;
  if (FAILED(requested))
    start_ = Start::Refused;
  // The engine answers through this thread's message queue: keep it moving.
  MSG message;
  while (start_ == Start::Pending && window_ != nullptr) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // Asked to quit before the engine was ready: leave the request for run().
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (got == -1)
      break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (start_ == Start::Pending)
    start_ = Start::Cancelled;
  if (start_ == Start::Refused) {
    destroy();
    return false;
  }
  return true;
}

void Win32WebView::environmentCreated(HRESULT result, ICoreWebView2Environment *environment) {
  if (start_ != Start::Pending || closing_)
    return;
  if (FAILED(result) || environment == nullptr)
    return engineFailed();
  environment_.keep(environment);
  inEngineCall_ = true;
  const HRESULT requested = environment->CreateCoreWebView2Controller(window_, handler_);
  inEngineCall_ = false;
  if (FAILED(requested))
    start_ = Start::Refused;
}

void Win32WebView::engineFailed() {
  // Told before its call returned, the engine has refused the request after all.
  if (inEngineCall_)
    start_ = Start::Refused;
  else
    ExitProcess(1); // the engine took the request and then failed
}

void Win32WebView::controllerCreated(HRESULT result, ICoreWebView2Controller *controller) {
  if (start_ != Start::Pending || closing_) {
    // Too late (the window is closing, E_ABORT among others): a view that came anyway
    // is closed at once.
    if (SUCCEEDED(result) && controller != nullptr)
      controller->Close();
    return;
  }
  if (FAILED(result) || controller == nullptr)
    return engineFailed();
  controller_.keep(controller);
  ComRef<ICoreWebView2Settings> settings;
  if (FAILED(controller->get_CoreWebView2(webView_.put())) || !webView_ ||
      FAILED(webView_->get_Settings(settings.put())) || !settings ||
      FAILED(settings->put_AreDefaultContextMenusEnabled(debug_)) ||
      FAILED(settings->put_AreDevToolsEnabled(debug_)) || !keepToPage())
    ExitProcess(1); // a view without its settings is no view to show
  refuseExternalDrops();
  fitEngine();
  // The window was activated before the engine existed; give the engine that focus now.
  if (autoFocus_ && GetActiveWindow() == window_)
    focusEngine();
  start_ = Start::Ready;
  if (navigationPending_) {
    navigationPending_ = false;
    webView_->Navigate(pageUrl_.c_str());
  }
}

// Every navigation goes past the handler, which lets only the page's own address through.
bool Win32WebView::keepToPage() {
  EventRegistrationToken token{};
  return SUCCEEDED(webView_->add_NavigationStarting(handler_, &token));
}

// Where the runtime offers it, a file or link dropped on the view is not even offered to
// the page (older runtimes: refused as a navigation by the handler).
void Win32WebView::refuseExternalDrops() {
  ComRef<ICoreWebView2Controller4> dropControl;
  if (SUCCEEDED(controller_->QueryInterface(IID_ICoreWebView2Controller4,
                                            reinterpret_cast<void **>(dropControl.put()))) &&
      dropControl)
    dropControl->put_AllowExternalDrop(FALSE);
}

bool Win32WebView::mayNavigateTo(const wchar_t *url) const {
  return url != nullptr && !pageUrl_.empty() && comparableUrl(url) == comparableUrl(pageUrl_);
}

SIZE Win32WebView::outerSize(SIZE client) const {
  RECT frame{0, 0, client.cx, client.cy};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
  return {frame.right - frame.left, frame.bottom - frame.top};
}

void Win32WebView::setSize(int width, int height, SizeHint) {
  // With no hint (the only one): resizable with a maximise box, and the outer size for a
  // client area of exactly width x height; the position stays.
  if (window_ == nullptr)
    return;
  constexpr LONG_PTR resizable = WS_THICKFRAME | WS_MAXIMIZEBOX;
  SetWindowLongPtrW(window_, GWL_STYLE, GetWindowLongPtrW(window_, GWL_STYLE) | resizable);
  const SIZE outer = outerSize({width, height});
  SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  fitEngine();
}

void Win32WebView::navigate(const std::string &url) {
  pageUrl_ = toWide(url);
  if (webView_)
    webView_->Navigate(pageUrl_.c_str());
  else
    navigationPending_ = true; // the engine is not there yet: navigated as soon as it is
}

void Win32WebView::run() {
  if (window_ == nullptr)
    return;
  running_ = true;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  running_ = false;
}

void Win32WebView::destroy() {
  if (window_ == nullptr)
    return;
  closing_ = true;
  DestroyWindow(window_);
}

void Win32WebView::fitEngine() {
  if (!controller_ || window_ == nullptr)
    return;
  RECT client{};
  GetClientRect(window_, &client);
  controller_->put_Bounds(client);
}

void Win32WebView::focusEngine() {
  // Fails while the window is minimised or disabled; nothing to do about it then.
  if (controller_)
    controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void Win32WebView::closeEngine() {
  if (controller_)
    controller_->Close();
  webView_.reset();
  controller_.reset();
  environment_.reset();
}

LRESULT CALLBACK Win32WebView::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto *const view = static_cast<Win32WebView *>(
        reinterpret_cast<const CREATESTRUCTW *>(lParam)->lpCreateParams);
    view->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
  }
  auto *const view = reinterpret_cast<Win32WebView *>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  return view->handle(window, message, wParam, lParam);
}

LRESULT Win32WebView::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_SIZE:
    fitEngine();
    break;
  case WM_MOVE:
  case WM_MOVING:
    if (controller_)
      controller_->NotifyParentWindowPositionChanged();
    break;
  case WM_ACTIVATE: {
    // The default handling focuses the window itself; the engine takes the focus after.
    const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
    if (LOWORD(wParam) != WA_INACTIVE && autoFocus_)
      focusEngine();
    return result;
  }
  case WM_LBUTTONDOWN:
    // A click on the window's own surface (where the engine does not cover it).
    SetFocus(window);
    return 0;
  case WM_NCLBUTTONDOWN:
  case WM_NCRBUTTONDOWN:
    // A click on the frame (also of the active window, which is not activated again):
    // the focus comes back to the window. The default handling then moves or sizes it.
    SetFocus(window);
    if (autoFocus_)
      focusEngine();
    break;
  case WM_CLOSE:
    closing_ = true;
    DestroyWindow(window);
    return 0;
  case WM_DESTROY:
    closing_ = true;
    closeEngine();
    if (running_)
      PostQuitMessage(0);
    return 0;
  case WM_NCDESTROY:
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    window_ = nullptr;
    break;
  default:
    break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class Win32Host final : public Host {
public:
  std::unique_ptr<WebView> create(const WindowSettings &settings) override {
    auto view = std::make_unique<Win32WebView>(settings);
    if (view->open(settings) && view->startEngine())
      return view;
    view.reset(); // the window goes before the message is shown
    msg(runtimeMissingMessage);
    return nullptr;
  }

  void msg(const std::string &text) override {
    MessageBoxW(nullptr, toWide(text).c_str(), toWide(app_info::name).c_str(),
                MB_OK | MB_ICONWARNING);
  }
};

} // namespace

std::unique_ptr<Host> makePlatformHost() { return std::make_unique<Win32Host>(); }

} // namespace tallimore
