// The Windows web view host: a top-level Win32 window filled by a WebView2 engine, on a
// thread in a single-threaded COM apartment.
#include "app_info.hpp"
#include "host.hpp"
#include "save_name.hpp"

#include "downloads.hpp"
#include "engine.hpp"
#include "engine_failure.hpp"
#include "instance_key.hpp"
#include "own_url.hpp"
#include "page_process.hpp"
#include "placement.hpp"
#include "reload_keys.hpp"
#include "save_dialog.hpp"
#include "utf16.hpp"
#include "webview2.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <windows.h>

#include <dwmapi.h>

namespace tallimore {

namespace {

using win32::windowClassName;

// The caption of every message box.
std::wstring caption() { return toWide(app_info::name); }
// What the user is told when the engine cannot be started.
constexpr char runtimeMissingMessage[] =
    "This app needs the Microsoft Edge WebView2 Runtime, which is built into Windows 11 and "
    "most Windows 10 PCs.\n\nDownload it free from:\n"
    "https://developer.microsoft.com/microsoft-edge/webview2/";

// The page's background in its light and dark schemes: the window and the engine show it
// before the page is drawn, so that no white flashes up in dark mode.
constexpr COLORREF lightBackground = RGB(0xf4, 0xf2, 0xee);
constexpr COLORREF darkBackground = RGB(0x14, 0x16, 0x18);
// An engine that ends again this soon after it was started again is not started again.
constexpr ULONGLONG restartPause = 60000;

// Whether Windows' app mode is dark (Settings > Personalisation > Colours).
bool appsUseDarkMode() {
  DWORD light = 1;
  DWORD size = sizeof light;
  return RegGetValueW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light,
                      &size) == ERROR_SUCCESS &&
         light == 0;
}

COLORREF pageBackground() { return appsUseDarkMode() ? darkBackground : lightBackground; }

COREWEBVIEW2_COLOR engineColour(COLORREF colour) {
  return {255, GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

// The engine's default background for the runtimes that take it only from the
// environment (before ICoreWebView2ControllerOptions3), which their engine reads when it
// starts: "FF" and the colour's red, green and blue in hex.
void setEngineBackgroundVariable(COLORREF colour) {
  static constexpr wchar_t digits[] = L"0123456789ABCDEF";
  std::wstring value = L"FF";
  for (const BYTE part : {GetRValue(colour), GetGValue(colour), GetBValue(colour)}) {
    value += digits[part >> 4];
    value += digits[part & 0xF];
  }
  SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", value.c_str());
}

// The work area (the screen less the taskbar) of the monitor `window` is on, or of the
// primary monitor when there is no window yet.
win32::Box workArea(HWND window) {
  const HMONITOR monitor = window != nullptr ? MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY)
                                             : MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info))
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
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

// Receives the engine's calls: the two completions (environment, then controller), every
// navigation and download about to start, how a saved file's writing ended, the keys the
// engine would act on and its processes' failures. The engine holds it as long as it likes, so it
// is reference counted and outlives its view if need be: once the view is gone, completions are
// ignored, navigations and downloads refused.
class EngineHandler final : public ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                            public ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                            public ICoreWebView2NavigationStartingEventHandler,
                            public ICoreWebView2AcceleratorKeyPressedEventHandler,
                            public ICoreWebView2ProcessFailedEventHandler,
                            public ICoreWebView2DownloadStartingEventHandler,
                            public ICoreWebView2StateChangedEventHandler {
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
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller *sender,
                                   ICoreWebView2AcceleratorKeyPressedEventArgs *args) override;
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2 *sender,
                                   ICoreWebView2ProcessFailedEventArgs *args) override;
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2 *sender,
                                   ICoreWebView2DownloadStartingEventArgs *args) override;
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2DownloadOperation *download,
                                   IUnknown *args) override;

private:
  Win32WebView *view_;
  LONG references_ = 1;
};

class Win32WebView final : public WebView {
public:
  explicit Win32WebView(const WindowSettings &settings)
      : debug_(settings.debug),
        autoFocus_(settings.autoFocus), minimumClient_{settings.minWidth, settings.minHeight},
        userDataFolder_(toWide(settings.userDataFolder)),
        profileKey_(win32::profileKey(userDataFolder_)), handler_(new EngineHandler(this)) {}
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
  // One of the engine's processes ended or hangs; answered once the engine's call is over.
  void processFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  // Whether the engine may download `uri`: only a file the page made itself.
  bool mayDownload(const wchar_t *uri) const;
  // Holds the page's download until the user has chosen where it goes, once the engine's
  // call is over. False while another one waits for its answer.
  bool offerSave(ICoreWebView2DownloadStartingEventArgs *args);
  // The engine could not write the file the user chose; told once the engine's call is over.
  void saveFailed(const wchar_t *path);

  void setSize(int width, int height, SizeHint hint) override;
  void navigate(const std::string &url) override;
  void run() override;
  void destroy() override;

private:
  enum class Start { Pending, Ready, Refused, Cancelled };
  // Messages the window posts to itself, to act after an engine call has returned.
  static constexpr UINT engineFailedMessage = WM_APP + 1;  // wParam: the HRESULT
  static constexpr UINT processFailedMessage = WM_APP + 2; // wParam: the kind
  static constexpr UINT retryEngineMessage = WM_APP + 3;
  static constexpr UINT saveMessage = WM_APP + 4;
  static constexpr UINT writeFailedMessage = WM_APP + 5;

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static void registerClass(HINSTANCE instance, int iconResource);
  SIZE outerSize(SIZE client) const;
  void fitEngine();
  void focusEngine();
  void closeEngine();
  HRESULT requestEnvironment();
  HRESULT requestController(ICoreWebView2Environment *environment);
  bool startAgain();
  void retryEngine();
  void askToReload();
  void engineFailed(HRESULT result);
  void reportEngineFailure(HRESULT result);
  void recoverFrom(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  void restartEngine();
  void giveUp();
  bool keepToPage();
  bool watchEngine();
  void refuseExternalDrops();
  void sized(WPARAM how);
  void showEngine(bool shown);
  bool showOnRequest(WPARAM key);
  void applyColourScheme();
  void askWhereToSave();
  void answerSave(const std::wstring &path);
  void reportFailedSaves();

  const BOOL debug_;
  const bool autoFocus_;
  const SIZE minimumClient_; // the smallest client size the user may size the window to
  const std::wstring userDataFolder_;
  const std::uint64_t profileKey_;
  EngineHandler *const handler_;
  const UINT showWindowMessage_ = RegisterWindowMessageW(win32::showWindowMessageName);

  HWND window_ = nullptr; // null once the window is destroyed
  bool closing_ = false;  // the window is being (or has been) destroyed
  bool running_ = false;  // run()'s loop is running: a destroyed window ends it
  Start start_ = Start::Pending;
  bool inEngineCall_ = false; // a creation call to the engine has not returned yet
  std::wstring pageUrl_;
  bool navigationPending_ = false;
  bool minimised_ = false;
  win32::PageProcessWatch pageWatch_;
  ULONGLONG lastRestart_ = 0; // when the engine was last started again after it ended
  bool viewRetried_ = false;  // a failed view creation has been tried once more

  ComRef<ICoreWebView2Environment> environment_;
  ComRef<ICoreWebView2Controller> controller_;
  ComRef<ICoreWebView2> webView_;
  // The page's download waiting for the user's answer, and the engine's hold on it.
  ComRef<ICoreWebView2DownloadStartingEventArgs> save_;
  ComRef<ICoreWebView2Deferral> saveDeferral_;
  bool askingWhere_ = false;              // the save dialog is open
  std::vector<std::wstring> failedSaves_; // files the engine could not write, not told yet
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
  } else if (IsEqualIID(iid, IID_ICoreWebView2AcceleratorKeyPressedEventHandler)) {
    *object = static_cast<ICoreWebView2AcceleratorKeyPressedEventHandler *>(this);
  } else if (IsEqualIID(iid, IID_ICoreWebView2ProcessFailedEventHandler)) {
    *object = static_cast<ICoreWebView2ProcessFailedEventHandler *>(this);
  } else if (IsEqualIID(iid, IID_ICoreWebView2DownloadStartingEventHandler)) {
    *object = static_cast<ICoreWebView2DownloadStartingEventHandler *>(this);
  } else if (IsEqualIID(iid, IID_ICoreWebView2StateChangedEventHandler)) {
    *object = static_cast<ICoreWebView2StateChangedEventHandler *>(this);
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

HRESULT STDMETHODCALLTYPE EngineHandler::Invoke(ICoreWebView2Controller *,
                                                ICoreWebView2AcceleratorKeyPressedEventArgs *args) {
  if (args == nullptr)
    return E_POINTER;
  COREWEBVIEW2_KEY_EVENT_KIND kind{};
  UINT key = 0;
  if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key)))
    return S_OK;
  const bool down = kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN ||
                    kind == COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN;
  const auto held = [](int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; };
  if (down && win32::isReloadKey(key, held(VK_CONTROL), held(VK_MENU)))
    args->put_Handled(TRUE); // the engine does nothing with it
  return S_OK;
}

HRESULT STDMETHODCALLTYPE EngineHandler::Invoke(ICoreWebView2 *,
                                                ICoreWebView2ProcessFailedEventArgs *args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (view_ != nullptr && args != nullptr && SUCCEEDED(args->get_ProcessFailedKind(&kind)))
    view_->processFailed(kind);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE EngineHandler::Invoke(ICoreWebView2 *,
                                                ICoreWebView2DownloadStartingEventArgs *args) {
  if (args == nullptr)
    return E_POINTER;
  ComRef<ICoreWebView2DownloadOperation> operation;
  LPWSTR uri = nullptr;
  const bool own = view_ != nullptr && SUCCEEDED(args->get_DownloadOperation(operation.put())) &&
                   operation && SUCCEEDED(operation->get_Uri(&uri)) && view_->mayDownload(uri);
  CoTaskMemFree(uri);
  // A file from anywhere else is not fetched, as the window goes nowhere else.
  if (!own || !view_->offerSave(args))
    args->put_Cancel(TRUE);
  return S_OK;
}

// A saved file's writing ended or stopped. The engine's download list is hidden, so a
// file it could not write is reported here, unless the program is closing.
HRESULT STDMETHODCALLTYPE EngineHandler::Invoke(ICoreWebView2DownloadOperation *download,
                                                IUnknown *) {
  COREWEBVIEW2_DOWNLOAD_STATE state{};
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason{};
  LPWSTR path = nullptr;
  if (view_ != nullptr && download != nullptr && SUCCEEDED(download->get_State(&state)) &&
      state == COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED &&
      SUCCEEDED(download->get_InterruptReason(&reason)) &&
      reason != COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_SHUTDOWN &&
      SUCCEEDED(download->get_ResultFilePath(&path)) && path != nullptr)
    view_->saveFailed(path);
  CoTaskMemFree(path);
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
  windowClass.hbrBackground = CreateSolidBrush(pageBackground());
  windowClass.lpszClassName = windowClassName;
  registered = RegisterClassExW(&windowClass) != 0;
}

// Where the window is made and how large (left, top, width, height): an outer size of
// width x height centred on the screen, which setSize then grows to that client size
// keeping the corner; where the grown window would not lie inside the work area, at once
// where fitInside puts it, so that the title bar is on screen from the first frame.
RECT centredPlace(int width, int height) {
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  const long screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const long screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const win32::Box placed =
      win32::placeWindow(screenWidth, screenHeight, workArea(nullptr), width, height,
                         frame.right - frame.left, frame.bottom - frame.top);
  const long left = win32::centred(screenWidth, width);
  const long top = win32::centred(screenHeight, height);
  if (placed.left == left && placed.top == top)
    return {left, top, width, height};
  return {placed.left, placed.top, placed.width(), placed.height()};
}

bool Win32WebView::open(const WindowSettings &settings) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  registerClass(instance, settings.iconResource);
  RECT place{CW_USEDEFAULT, CW_USEDEFAULT, settings.width, settings.height};
  if (settings.centre)
    place = centredPlace(settings.width, settings.height);
  // A parent given in the settings becomes the owner of this top-level window.
  CreateWindowExW(0, windowClassName, toWide(settings.title).c_str(), WS_OVERLAPPEDWINDOW,
                  place.left, place.top, place.right, place.bottom,
                  static_cast<HWND>(settings.parent), nullptr, instance, this);
  if (window_ == nullptr)
    return false;
  // A later start with fewer rights (this program run elevated, that one not) may ask
  // this window to show itself too.
  ChangeWindowMessageFilterEx(window_, showWindowMessage_, MSGFLT_ALLOW, nullptr);
  applyColourScheme();
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  SetForegroundWindow(window_);
  SetFocus(window_);
  return true;
}

HRESULT Win32WebView::requestEnvironment() {
  setEngineBackgroundVariable(pageBackground());
  inEngineCall_ = true;
  const HRESULT requested = win32::createEnvironment(
      userDataFolder_.empty() ? nullptr : userDataFolder_.c_str(), handler_);
  inEngineCall_ = false;
  if (FAILED(requested))
    start_ = Start::Refused;
  return requested;
}

bool Win32WebView::startEngine() {
  requestEnvironment();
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
    return engineFailed(FAILED(result) ? result : E_POINTER);
  environment_.keep(environment);
  inEngineCall_ = true;
  const HRESULT requested = requestController(environment);
  inEngineCall_ = false;
  if (FAILED(requested))
    start_ = Start::Refused;
}

// The view is asked for with the page's background already set where the runtime takes
// it so (ICoreWebView2ControllerOptions3), so that it never shows white first; older
// runtimes read it from the environment variable set before their start.
HRESULT Win32WebView::requestController(ICoreWebView2Environment *environment) {
  ComRef<ICoreWebView2Environment10> withOptions;
  ComRef<ICoreWebView2ControllerOptions> options;
  ComRef<ICoreWebView2ControllerOptions3> background;
  if (SUCCEEDED(environment->QueryInterface(IID_ICoreWebView2Environment10,
                                            reinterpret_cast<void **>(withOptions.put()))) &&
      withOptions && SUCCEEDED(withOptions->CreateCoreWebView2ControllerOptions(options.put())) &&
      options &&
      SUCCEEDED(options->QueryInterface(IID_ICoreWebView2ControllerOptions3,
                                        reinterpret_cast<void **>(background.put()))) &&
      background &&
      SUCCEEDED(background->put_DefaultBackgroundColor(engineColour(pageBackground()))))
    return withOptions->CreateCoreWebView2ControllerWithOptions(window_, options.get(), handler_);
  return environment->CreateCoreWebView2Controller(window_, handler_);
}

void Win32WebView::engineFailed(HRESULT result) {
  // Told before its call returned, the engine has refused the request after all.
  if (inEngineCall_)
    start_ = Start::Refused;
  else // it took the request and then failed: told once this call is over
    PostMessageW(window_, engineFailedMessage, static_cast<WPARAM>(result), 0);
}

// The engine took the request to start and then failed: the user learns why, then the
// program ends with status 1.
void Win32WebView::reportEngineFailure(HRESULT result) {
  const std::string folder = toUtf8(userDataFolder_);
  ShowWindow(window_, SW_HIDE);
  MessageBoxW(
      nullptr,
      toWide(win32::engineFailedMessage(static_cast<std::uint32_t>(result), folder)).c_str(),
      caption().c_str(), MB_OK | MB_ICONWARNING);
  ExitProcess(1);
}

void Win32WebView::controllerCreated(HRESULT result, ICoreWebView2Controller *controller) {
  if (start_ != Start::Pending || closing_) {
    // Too late (the window is closing, E_ABORT among others): a view that came anyway
    // is closed at once.
    if (SUCCEEDED(result) && controller != nullptr)
      controller->Close();
    return;
  }
  if (FAILED(result) || controller == nullptr) {
    const HRESULT code = FAILED(result) ? result : E_POINTER;
    // Tried once more from a new environment, once this call is over.
    if (!viewRetried_ && win32::retriesViewCreation(static_cast<std::uint32_t>(code))) {
      viewRetried_ = true;
      PostMessageW(window_, retryEngineMessage, 0, 0);
      return;
    }
    return engineFailed(code);
  }
  controller_.keep(controller);
  viewRetried_ = false; // an engine started again later gets its own second try
  ComRef<ICoreWebView2Settings> settings;
  HRESULT set = controller->get_CoreWebView2(webView_.put());
  if (SUCCEEDED(set) && webView_)
    set = webView_->get_Settings(settings.put());
  if (SUCCEEDED(set) && settings)
    set = settings->put_AreDefaultContextMenusEnabled(debug_);
  if (SUCCEEDED(set))
    set = settings->put_AreDevToolsEnabled(debug_);
  if (FAILED(set) || !webView_ || !settings || !keepToPage() || !watchEngine())
    // A view without its settings is no view to show.
    return engineFailed(FAILED(set) ? set : E_FAIL);
  refuseExternalDrops();
  applyColourScheme();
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

// Every navigation goes past the handler, which lets only the page's own address through,
// and so does every download where the runtime offers that (ICoreWebView2_4): only the
// page's own files, each saved where the user says.
bool Win32WebView::keepToPage() {
  EventRegistrationToken token{};
  if (FAILED(webView_->add_NavigationStarting(handler_, &token)))
    return false;
  ComRef<ICoreWebView2_4> downloads;
  if (SUCCEEDED(webView_->QueryInterface(IID_ICoreWebView2_4,
                                         reinterpret_cast<void **>(downloads.put()))) &&
      downloads)
    return SUCCEEDED(downloads->add_DownloadStarting(handler_, &token));
  return true;
}

// The handler hears the keys the engine would act on, and its processes' failures.
bool Win32WebView::watchEngine() {
  EventRegistrationToken keys{};
  EventRegistrationToken failures{};
  return SUCCEEDED(controller_->add_AcceleratorKeyPressed(handler_, &keys)) &&
         SUCCEEDED(webView_->add_ProcessFailed(handler_, &failures));
}

void Win32WebView::processFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  if (window_ != nullptr && !closing_)
    PostMessageW(window_, processFailedMessage, static_cast<WPARAM>(kind), 0);
}

// A page process that ended: the page is loaded again (the stored rates are in the
// profile; typed entries go, as after any reload), unless it ended again right after
// that. A page process that hangs: the user is asked once the hang has lasted (see
// PageProcessWatch). The browser process ended: the view is closed and the engine
// started again in this window. Other processes (GPU, utilities) the engine brings back
// by itself.
void Win32WebView::recoverFrom(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  const ULONGLONG now = GetTickCount64();
  using Step = win32::PageProcessWatch::Step;
  switch (kind) {
  case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    if (pageWatch_.exited(now) == Step::GiveUp)
      giveUp();
    else if (webView_)
      webView_->Reload();
    break;
  case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
    if (pageWatch_.unresponsive(now) == Step::Ask)
      askToReload();
    break;
  case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
    if (lastRestart_ != 0 && now - lastRestart_ < restartPause) {
      giveUp();
    } else {
      lastRestart_ = now;
      restartEngine();
    }
    break;
  default:
    break;
  }
}

// The page process has hung for a while: reloading loses what was typed since the last
// start (the page can bring it back), so the user decides. The box is the window's own;
// the engine's further reports meanwhile ask nothing more.
void Win32WebView::askToReload() {
  const bool reload = MessageBoxW(window_, toWide(win32::pageHangsQuestion).c_str(),
                                  caption().c_str(), MB_YESNO | MB_ICONWARNING) == IDYES;
  pageWatch_.answered(GetTickCount64(), reload);
  if (reload && webView_ && !closing_)
    webView_->Reload();
}

// A new environment and view in the same window, which then goes to the page if it was
// given one. False when the engine refused at once.
bool Win32WebView::startAgain() {
  closeEngine();
  start_ = Start::Pending;
  navigationPending_ = navigationPending_ || !pageUrl_.empty();
  return SUCCEEDED(requestEnvironment()) && start_ != Start::Refused;
}

// The engine's browser process is gone and its view with it: started again.
void Win32WebView::restartEngine() {
  if (!startAgain())
    giveUp();
}

// The view could not be made: one more try from a new environment, since the runtime may
// have been updated under the old one. Refused at once while starting, the start reports
// it; refused while the page was shown, the program gives up.
void Win32WebView::retryEngine() {
  if (closing_)
    return;
  if (!startAgain() && running_)
    giveUp();
}

// The engine cannot be had again: the user is told, then the window closes as if the user
// had closed it. The dead window goes out of sight first, so that the message stands alone.
void Win32WebView::giveUp() {
  ShowWindow(window_, SW_HIDE);
  MessageBoxW(nullptr, toWide(win32::engineStoppedMessage).c_str(), caption().c_str(),
              MB_OK | MB_ICONWARNING);
  destroy();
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
  return url != nullptr && win32::isOwnUrl(url, pageUrl_);
}

bool Win32WebView::mayDownload(const wchar_t *uri) const {
  return uri != nullptr && isOwnDownload(uri, pageUrl_);
}

void Win32WebView::saveFailed(const wchar_t *path) {
  if (window_ == nullptr || closing_)
    return;
  failedSaves_.emplace_back(path);
  PostMessageW(window_, writeFailedMessage, 0, 0);
}

void Win32WebView::reportFailedSaves() {
  while (!failedSaves_.empty() && !closing_) {
    const std::wstring path = std::move(failedSaves_.front());
    failedSaves_.erase(failedSaves_.begin());
    MessageBoxW(window_, saveFailedText(path).c_str(), caption().c_str(), MB_OK | MB_ICONWARNING);
  }
}

bool Win32WebView::offerSave(ICoreWebView2DownloadStartingEventArgs *args) {
  if (save_ || askingWhere_ || window_ == nullptr || closing_ ||
      FAILED(args->GetDeferral(saveDeferral_.put())) || !saveDeferral_)
    return false;
  save_.keep(args);
  PostMessageW(window_, saveMessage, 0, 0);
  return true;
}

// The save dialog, in the Documents folder with the name the page gave (made one that
// Windows takes); the engine then writes the file there, its own download list hidden.
void Win32WebView::askWhereToSave() {
  if (!save_)
    return;
  LPWSTR enginePath = nullptr; // where the engine would put it, under the page's name
  std::wstring name;
  if (SUCCEEDED(save_->get_ResultFilePath(&enginePath)) && enginePath != nullptr)
    name = win32::fileNamePart(enginePath);
  CoTaskMemFree(enginePath);
  // The dialog's own message loop runs the engine's events meanwhile: a closed engine
  // answers for itself, and further downloads are refused.
  askingWhere_ = true;
  const std::wstring path =
      closing_ ? std::wstring() : win32::chooseSavePath(window_, win32::safeFileName(name));
  askingWhere_ = false;
  answerSave(path);
}

// The engine learns where the file goes, or that it goes nowhere (an empty `path`).
void Win32WebView::answerSave(const std::wstring &path) {
  if (!save_)
    return; // answered meanwhile, as the engine was closed
  ComRef<ICoreWebView2DownloadOperation> download;
  EventRegistrationToken token{};
  if (win32::isPlainFilePath(path) && SUCCEEDED(save_->put_ResultFilePath(path.c_str()))) {
    save_->put_Handled(TRUE);
    if (SUCCEEDED(save_->get_DownloadOperation(download.put())) && download)
      download->add_StateChanged(handler_, &token);
  } else {
    save_->put_Cancel(TRUE);
  }
  saveDeferral_->Complete();
  save_.reset();
  saveDeferral_.reset();
}

SIZE Win32WebView::outerSize(SIZE client) const {
  RECT frame{0, 0, client.cx, client.cy};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
  return {frame.right - frame.left, frame.bottom - frame.top};
}

void Win32WebView::setSize(int width, int height, SizeHint) {
  // With no hint (the only one): resizable with a maximise box, and the outer size for a
  // client area of exactly width x height; the position stays unless that would put the
  // window outside the work area.
  if (window_ == nullptr)
    return;
  constexpr LONG_PTR resizable = WS_THICKFRAME | WS_MAXIMIZEBOX;
  SetWindowLongPtrW(window_, GWL_STYLE, GetWindowLongPtrW(window_, GWL_STYLE) | resizable);
  const SIZE outer = outerSize({width, height});
  RECT now{};
  GetWindowRect(window_, &now);
  // Kept inside the work area: shrunk and centred in it where the full size is too large.
  const win32::Box placed = win32::fitInside(
      {now.left, now.top, now.left + outer.cx, now.top + outer.cy}, workArea(window_));
  SetWindowPos(window_, nullptr, placed.left, placed.top, placed.width(), placed.height(),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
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

// Minimised, the view is hidden and asks the engine to keep little memory (where the
// runtime offers that); restored, it is shown again and takes the focus back, which it
// could not take while minimised.
void Win32WebView::sized(WPARAM how) {
  if (how == SIZE_MINIMIZED) {
    minimised_ = true;
    showEngine(false);
    return;
  }
  fitEngine();
  if (minimised_ && (how == SIZE_RESTORED || how == SIZE_MAXIMIZED)) {
    minimised_ = false;
    showEngine(true);
    if (autoFocus_ && GetActiveWindow() == window_)
      focusEngine();
  }
}

void Win32WebView::showEngine(bool shown) {
  if (!controller_ || !webView_)
    return;
  controller_->put_IsVisible(shown ? TRUE : FALSE);
  ComRef<ICoreWebView2_19> memory;
  if (SUCCEEDED(webView_->QueryInterface(IID_ICoreWebView2_19,
                                         reinterpret_cast<void **>(memory.put()))) &&
      memory)
    memory->put_MemoryUsageTargetLevel(shown ? COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL
                                             : COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW);
}

// A later start on the same profile asks this window to show itself: restored if
// minimised, brought to the front. False when `key` names another profile.
bool Win32WebView::showOnRequest(WPARAM key) {
  if (key != static_cast<WPARAM>(profileKey_))
    return false;
  if (IsIconic(window_))
    ShowWindow(window_, SW_RESTORE);
  SetForegroundWindow(window_);
  return true;
}

// The window's background, the engine's default background and the title bar follow
// Windows' app mode.
void Win32WebView::applyColourScheme() {
  const bool dark = appsUseDarkMode();
  const COLORREF background = dark ? darkBackground : lightBackground;
  const auto brush = reinterpret_cast<LONG_PTR>(CreateSolidBrush(background));
  if (const auto old = SetClassLongPtrW(window_, GCLP_HBRBACKGROUND, brush); old != 0)
    DeleteObject(reinterpret_cast<HGDIOBJ>(old));
  // 20: DWMWA_USE_IMMERSIVE_DARK_MODE; 19 before Windows 10 20H1.
  const BOOL darkTitle = dark ? TRUE : FALSE;
  if (FAILED(DwmSetWindowAttribute(window_, 20, &darkTitle, sizeof darkTitle)))
    DwmSetWindowAttribute(window_, 19, &darkTitle, sizeof darkTitle);
  ComRef<ICoreWebView2Controller2> colour;
  if (controller_ &&
      SUCCEEDED(controller_->QueryInterface(IID_ICoreWebView2Controller2,
                                            reinterpret_cast<void **>(colour.put()))) &&
      colour)
    colour->put_DefaultBackgroundColor(engineColour(background));
  InvalidateRect(window_, nullptr, TRUE);
}

void Win32WebView::closeEngine() {
  answerSave({});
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
  if (message == showWindowMessage_ && showWindowMessage_ != 0)
    return showOnRequest(wParam) ? win32::showWindowAnswer : 0;
  switch (message) {
  case WM_SIZE:
    sized(wParam);
    break;
  case WM_GETMINMAXINFO: {
    const SIZE frame = outerSize({0, 0});
    const win32::Extent least = win32::smallestWindow(minimumClient_.cx, minimumClient_.cy,
                                                      frame.cx, frame.cy, workArea(window));
    reinterpret_cast<MINMAXINFO *>(lParam)->ptMinTrackSize = {least.width, least.height};
    return 0;
  }
  case WM_SETFOCUS:
    if (autoFocus_)
      focusEngine();
    break;
  case WM_SETTINGCHANGE:
    if (lParam != 0 &&
        std::wstring_view(reinterpret_cast<const wchar_t *>(lParam)) == L"ImmersiveColorSet")
      applyColourScheme();
    break;
  case engineFailedMessage:
    reportEngineFailure(static_cast<HRESULT>(wParam));
    return 0;
  case processFailedMessage:
    recoverFrom(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(wParam));
    return 0;
  case retryEngineMessage:
    retryEngine();
    return 0;
  case saveMessage:
    askWhereToSave();
    return 0;
  case writeFailedMessage:
    reportFailedSaves();
    return 0;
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
    MessageBoxW(nullptr, toWide(text).c_str(), caption().c_str(), MB_OK | MB_ICONWARNING);
  }
};

} // namespace

std::unique_ptr<Host> makePlatformHost() { return std::make_unique<Win32Host>(); }

} // namespace tallimore
