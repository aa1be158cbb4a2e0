// A stand-in for the WebView2 engine, for testing the Windows host under Wine, where no
// real engine runs. Built as WebView2Loader.dll (placed beside tallimore.exe) and as
// EmbeddedBrowserWebView.dll (placed where the registry says the installed runtime is),
// it exports both entry points. Its objects are built on the C form of Microsoft's SDK
// header: every slot of each interface's table first points to a catch-all that logs
// "unexpected <interface> <slot>", then the methods the host is meant to call are set by
// their official names, so a host that calls a wrong slot is caught. Everything it is
// asked is written, one line per call, to the file named by TALLIMORE_STANDIN_LOG,
// together with what it sees of the host window.
//
// TALLIMORE_STANDIN_MODE chooses its behaviour:
//   (empty)                     an engine that starts; handlers are called from a timer,
//                               that is, through the host's message loop, like the engine
//   refuse                      the creation call itself fails
//   fail-inside                 the environment handler is told E_FAIL before the
//                               creation call returns (which then returns S_OK)
//   fail-inside-refuse          the same, and the creation call returns E_FAIL
//   fail-environment            the environment handler is told E_FAIL
//   fail-environment-denied     the environment handler is told E_ACCESSDENIED (the
//                               user-data folder cannot be made)
//   fail-controller             the controller handler is told E_FAIL
//   fail-controller-once        the same for the first controller only; later ones start
//   fail-controller-invalid-state  the controller handler is told
//                               HRESULT_FROM_WIN32(ERROR_INVALID_STATE)
//   fail-controller-inside      the controller handler is told E_FAIL before the
//                               controller's creation call returns (which returns S_OK)
//   hold                        the environment handler is never called
//   hold-controller             the controller handler is called only when the host
//                               window is destroyed, with E_ABORT, as the engine does
//   old-runtime                 none of the later interfaces: the environment offers no
//                               ICoreWebView2Environment10 (controller options), the
//                               controller no ICoreWebView2Controller2 to 4, the web view
//                               no ICoreWebView2_4 (downloads) or ICoreWebView2_19
// Each environment it starts logs the WEBVIEW2_DEFAULT_BACKGROUND_COLOR it was started
// with; controller options log the background they are given.
// After a navigation the stand-in raises NavigationStarting for that URL and then for
// the URLs in TALLIMORE_STANDIN_FOREIGN (separated by blanks), as a dropped file or link
// would, and logs whether each was cancelled. Then, each when its variable is set:
//   TALLIMORE_STANDIN_KEYS      AcceleratorKeyPressed for each blank-separated key, a
//                               virtual-key code in decimal with modifiers held, as
//                               116 or 82:ctrl,shift; logs whether it was handled
//   TALLIMORE_STANDIN_FAILURES  ProcessFailed with the n-th comma-separated kind after
//                               the n-th load, a navigation or a reload (an empty entry
//                               raises nothing)
//   TALLIMORE_STANDIN_HANG      ProcessFailed "page process unresponsive" every so many
//                               milliseconds after the first navigation, until a reload
//   TALLIMORE_STANDIN_MINIMISE  minimises the host window ("stay"), and restores it
//                               again ("restore"), as the user would
//   TALLIMORE_STANDIN_SCHEME    switches Windows' app mode to "dark" or "light" in the
//                               registry and tells the host window, as Settings does
//   TALLIMORE_STANDIN_SHRINK    sizes the host window to 100 x 100, as far as the host
//                               lets it, as a user's drag on its frame would
//   TALLIMORE_STANDIN_DOWNLOADS DownloadStarting for each blank-separated URI in turn,
//                               the next once the host has answered the last, with the
//                               engine's path in the Downloads folder under the name at
//                               the same place in TALLIMORE_STANDIN_DOWNLOAD_NAMES
//                               (separated by |); logs the host's answer. A save dialog
//                               the host shows meanwhile is answered with the next word
//                               of TALLIMORE_STANDIN_SAVE: "accept" (the name and folder
//                               it opened with), "cancel", or a path typed into it
//                               (no word left: the dialog stays for the user);
//                               a download the host took is then written ("ok") or
//                               not, for want of room ("fail"), as the next word of
//                               TALLIMORE_STANDIN_WRITE says (none: "ok"), and
//                               StateChanged tells the host
// Run through rundll32, its HoldProfileGuard holds a profile's guard as a copy of the
// program with other rights does.
#include "win32/instance_key.hpp"
#include "win32/webview2.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <windows.h>

#include <shlobj.h>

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

// The colour of the host window's class background brush, as #rrggbb.
std::string brushColour(HWND window) {
  LOGBRUSH brush{};
  const auto handle = reinterpret_cast<HGDIOBJ>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
  if (handle == nullptr || GetObjectW(handle, sizeof brush, &brush) != sizeof brush)
    return "none";
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(brush.lbColor),
                GetGValue(brush.lbColor), GetBValue(brush.lbColor));
  return text;
}

// A colour as "alpha #rrggbb".
std::string colourText(COREWEBVIEW2_COLOR colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%u #%02x%02x%02x", colour.A, colour.R, colour.G, colour.B);
  return text;
}

HWND engineWindow = nullptr; // the stand-in's child window in the host's window

// Who has the keyboard focus: the host window, the stand-in's child, or neither.
std::string focusOwner(HWND window) {
  const HWND focus = GetFocus();
  if (focus != nullptr && focus == window)
    return "window";
  if (focus != nullptr && focus == engineWindow)
    return "engine";
  return "other";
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
      " visible=" + std::to_string(IsWindowVisible(window) ? 1 : 0) + " foreground=" +
      std::to_string(GetForegroundWindow() == window ? 1 : 0) + " focus=" + focusOwner(window) +
      " caption=" + std::to_string((style & WS_CAPTION) == WS_CAPTION ? 1 : 0) +
      " sysmenu=" + std::to_string(style & WS_SYSMENU ? 1 : 0) +
      " sizing=" + std::to_string(style & WS_THICKFRAME ? 1 : 0) +
      " minimize=" + std::to_string(style & WS_MINIMIZEBOX ? 1 : 0) +
      " maximize=" + std::to_string(style & WS_MAXIMIZEBOX ? 1 : 0) +
      " menu=" + std::to_string(GetMenu(window) != nullptr ? 1 : 0) +
      " background=" + brushColour(window) + " title=" + utf8(title));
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

// --- Interface tables ---------------------------------------------------------------------

// The catch-all of slot `Slot`: a call means the host used a slot it does not mean to.
// Every argument is left alone (the caller cleans up on x64), so one body fits any slot.
template <const char *Interface, std::size_t Slot> HRESULT STDMETHODCALLTYPE unexpected() {
  log(std::string("unexpected ") + Interface + " " + std::to_string(Slot));
  return E_NOTIMPL;
}

template <const char *Interface, std::size_t... Slots>
void fillWithCatchAlls(void **slots, std::index_sequence<Slots...>) {
  ((slots[Slots] = reinterpret_cast<void *>(&unexpected<Interface, Slots>)), ...);
}

// A table with every slot set to its catch-all; IUnknown's three are filled in too.
template <typename Table, const char *Interface> Table catchAllTable() {
  constexpr std::size_t count = sizeof(Table) / sizeof(void *);
  void *slots[count];
  fillWithCatchAlls<Interface>(slots, std::make_index_sequence<count>{});
  Table table;
  std::memcpy(&table, slots, sizeof table);
  return table;
}

// The stand-in's objects live as long as the process: counting is only for show.
ULONG STDMETHODCALLTYPE addRef(void *) { return 2; }
ULONG STDMETHODCALLTYPE release(void *) { return 1; }

std::string iidText(REFIID iid) {
  wchar_t textForm[40] = L"";
  StringFromGUID2(iid, textForm, 40);
  return utf8(textForm);
}

// QueryInterface's answer of an object of `Interface`: itself when it `answers` the
// identifier asked for, otherwise none, and the question is logged.
template <const char *Interface, typename Object>
HRESULT answer(Object *self, REFIID iid, void **object, bool answers) {
  if (answers) {
    *object = self;
    return S_OK;
  }
  log(std::string("QueryInterface ") + Interface + " " + iidText(iid));
  *object = nullptr;
  return E_NOINTERFACE;
}

// QueryInterface of an object of `Interface` that answers IUnknown and its own identifier
// (and logs every other it is asked for).
template <const char *Interface, const IID &Own, typename Object>
HRESULT STDMETHODCALLTYPE queryInterface(Object *self, REFIID iid, void **object) {
  return answer<Interface>(self, iid, object,
                           IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Own));
}

template <const char *Interface, const IID &Own, typename Table> void setUnknown(Table &table) {
  table.QueryInterface = &queryInterface<Interface, Own>;
  table.AddRef = reinterpret_cast<decltype(table.AddRef)>(&addRef);
  table.Release = reinterpret_cast<decltype(table.Release)>(&release);
}

// --- Settings -----------------------------------------------------------------------------

constexpr char settingsName[] = "ICoreWebView2Settings";

ICoreWebView2SettingsVtbl settingsTable() {
  auto table = catchAllTable<ICoreWebView2SettingsVtbl, settingsName>();
  setUnknown<settingsName, IID_ICoreWebView2Settings>(table);
  table.put_AreDevToolsEnabled = [](ICoreWebView2Settings *, BOOL enabled) -> HRESULT {
    log("put_AreDevToolsEnabled " + std::to_string(enabled));
    return S_OK;
  };
  table.put_AreDefaultContextMenusEnabled = [](ICoreWebView2Settings *, BOOL enabled) -> HRESULT {
    log("put_AreDefaultContextMenusEnabled " + std::to_string(enabled));
    return S_OK;
  };
  return table;
}
ICoreWebView2SettingsVtbl settingsVtbl = settingsTable();
ICoreWebView2Settings settings{&settingsVtbl};

// --- Navigation events --------------------------------------------------------------------

constexpr char argsName[] = "ICoreWebView2NavigationStartingEventArgs";

struct NavigationStarting {
  ICoreWebView2NavigationStartingEventArgs args;
  std::wstring uri;
  BOOL cancel = FALSE;
};

ICoreWebView2NavigationStartingEventArgsVtbl argsTable() {
  auto table = catchAllTable<ICoreWebView2NavigationStartingEventArgsVtbl, argsName>();
  setUnknown<argsName, IID_ICoreWebView2NavigationStartingEventArgs>(table);
  table.get_Uri = [](ICoreWebView2NavigationStartingEventArgs *self, LPWSTR *uri) -> HRESULT {
    const std::wstring &own = reinterpret_cast<NavigationStarting *>(self)->uri;
    const std::size_t bytes = (own.size() + 1) * sizeof(wchar_t);
    *uri = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*uri == nullptr)
      return E_OUTOFMEMORY;
    std::memcpy(*uri, own.c_str(), bytes);
    return S_OK;
  };
  table.put_Cancel = [](ICoreWebView2NavigationStartingEventArgs *self, BOOL cancel) -> HRESULT {
    reinterpret_cast<NavigationStarting *>(self)->cancel = cancel;
    return S_OK;
  };
  return table;
}
ICoreWebView2NavigationStartingEventArgsVtbl argsVtbl = argsTable();

std::vector<ICoreWebView2NavigationStartingEventHandler *> navigationHandlers;

// Raises NavigationStarting for `uri` with every registered handler, as the engine does
// before it loads anything.
void navigationStarting(ICoreWebView2 *sender, const std::wstring &uri) {
  NavigationStarting event{{&argsVtbl}, uri};
  for (ICoreWebView2NavigationStartingEventHandler *handler : navigationHandlers)
    handler->lpVtbl->Invoke(handler, sender, &event.args);
  log("NavigationStarting " + utf8(uri) + " cancel=" + std::to_string(event.cancel ? 1 : 0));
}

// --- The web view -------------------------------------------------------------------------

constexpr char webViewName[] = "ICoreWebView2_19";
ICoreWebView2Controller *controllerObject();

// The parts of `all` between `separator`s; empty ones are kept when `keepEmpty`.
std::vector<std::wstring> split(const std::wstring &all, wchar_t separator, bool keepEmpty) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (start <= all.size() && !all.empty()) {
    const std::size_t end = std::min(all.find(separator, start), all.size());
    if (end > start || keepEmpty)
      parts.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::vector<std::wstring> foreignUrls() {
  return split(environmentValue(L"TALLIMORE_STANDIN_FOREIGN"), L' ', false);
}

// --- Keys the engine would act on ---------------------------------------------------------

constexpr char keyArgsName[] = "ICoreWebView2AcceleratorKeyPressedEventArgs";

struct KeyPressed {
  ICoreWebView2AcceleratorKeyPressedEventArgs args;
  UINT key;
  COREWEBVIEW2_KEY_EVENT_KIND kind;
  BOOL handled = FALSE;
};

ICoreWebView2AcceleratorKeyPressedEventArgsVtbl keyArgsTable() {
  auto table = catchAllTable<ICoreWebView2AcceleratorKeyPressedEventArgsVtbl, keyArgsName>();
  setUnknown<keyArgsName, IID_ICoreWebView2AcceleratorKeyPressedEventArgs>(table);
  table.get_KeyEventKind = [](ICoreWebView2AcceleratorKeyPressedEventArgs *self,
                              COREWEBVIEW2_KEY_EVENT_KIND *kind) -> HRESULT {
    *kind = reinterpret_cast<KeyPressed *>(self)->kind;
    return S_OK;
  };
  table.get_VirtualKey = [](ICoreWebView2AcceleratorKeyPressedEventArgs *self,
                            UINT *key) -> HRESULT {
    *key = reinterpret_cast<KeyPressed *>(self)->key;
    return S_OK;
  };
  table.put_Handled = [](ICoreWebView2AcceleratorKeyPressedEventArgs *self,
                         BOOL handled) -> HRESULT {
    reinterpret_cast<KeyPressed *>(self)->handled = handled;
    return S_OK;
  };
  return table;
}
ICoreWebView2AcceleratorKeyPressedEventArgsVtbl keyArgsVtbl = keyArgsTable();

std::vector<ICoreWebView2AcceleratorKeyPressedEventHandler *> keyHandlers;

// Raises AcceleratorKeyPressed for `spec` ("82:ctrl,shift") with its modifiers held in
// the thread's keyboard state, where the host reads them, as the engine does.
void keyPressed(ICoreWebView2Controller *sender, const std::wstring &spec) {
  const std::size_t colon = spec.find(L':');
  const std::wstring modifiers = colon == std::wstring::npos ? L"" : spec.substr(colon + 1);
  BYTE saved[256];
  GetKeyboardState(saved);
  BYTE held[256];
  std::memcpy(held, saved, sizeof held);
  for (const std::wstring &modifier : split(modifiers, L',', false)) {
    const int key = modifier == L"ctrl" ? VK_CONTROL : modifier == L"shift" ? VK_SHIFT : VK_MENU;
    held[key] = 0x80;
  }
  SetKeyboardState(held);
  const bool alt = held[VK_MENU] & 0x80;
  KeyPressed event{{&keyArgsVtbl},
                   static_cast<UINT>(std::stoul(spec.substr(0, colon))),
                   alt ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN
                       : COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN};
  for (ICoreWebView2AcceleratorKeyPressedEventHandler *handler : keyHandlers)
    handler->lpVtbl->Invoke(handler, sender, &event.args);
  SetKeyboardState(saved);
  log("AcceleratorKeyPressed " + utf8(spec) + " handled=" + std::to_string(event.handled ? 1 : 0));
}

// --- Process failures ---------------------------------------------------------------------

constexpr char failedArgsName[] = "ICoreWebView2ProcessFailedEventArgs";

struct ProcessFailed {
  ICoreWebView2ProcessFailedEventArgs args;
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
};

ICoreWebView2ProcessFailedEventArgsVtbl failedArgsTable() {
  auto table = catchAllTable<ICoreWebView2ProcessFailedEventArgsVtbl, failedArgsName>();
  setUnknown<failedArgsName, IID_ICoreWebView2ProcessFailedEventArgs>(table);
  table.get_ProcessFailedKind = [](ICoreWebView2ProcessFailedEventArgs *self,
                                   COREWEBVIEW2_PROCESS_FAILED_KIND *kind) -> HRESULT {
    *kind = reinterpret_cast<ProcessFailed *>(self)->kind;
    return S_OK;
  };
  return table;
}
ICoreWebView2ProcessFailedEventArgsVtbl failedArgsVtbl = failedArgsTable();

std::vector<ICoreWebView2ProcessFailedEventHandler *> failureHandlers;
int navigations = 0;

// The kind of process failure to raise after the navigation numbered `navigation`.
std::wstring failureAfter(int navigation) {
  const auto kinds = split(environmentValue(L"TALLIMORE_STANDIN_FAILURES"), L',', true);
  return navigation < static_cast<int>(kinds.size()) ? kinds[static_cast<std::size_t>(navigation)]
                                                     : L"";
}

void processFailed(ICoreWebView2 *sender, const std::wstring &kind) {
  log("ProcessFailed " + utf8(kind));
  ProcessFailed event{{&failedArgsVtbl},
                      static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(std::stoi(kind))};
  for (ICoreWebView2ProcessFailedEventHandler *handler : failureHandlers)
    handler->lpVtbl->Invoke(handler, sender, &event.args);
  log("ProcessFailed returned");
}

// The page process "hangs": reported unresponsive on a timer until the page is reloaded.
UINT_PTR hangTimer = 0;
ICoreWebView2 *hungView = nullptr;

void CALLBACK reportHang(HWND, UINT, UINT_PTR, DWORD) { processFailed(hungView, L"2"); }

void stopHanging() {
  if (hangTimer != 0)
    KillTimer(nullptr, std::exchange(hangTimer, 0));
}

ICoreWebView2_19 *webViewObject();

void startHanging() {
  const std::wstring every = environmentValue(L"TALLIMORE_STANDIN_HANG");
  if (every.empty() || hangTimer != 0 || navigations != 1)
    return;
  hungView = reinterpret_cast<ICoreWebView2 *>(webViewObject());
  log("hanging");
  hangTimer = SetTimer(nullptr, 0, static_cast<UINT>(std::stoul(every)), &reportHang);
}

HWND parentWindow = nullptr;

// Sets Windows' app mode and broadcasts the change to the host window, as Settings does.
void switchScheme() {
  const std::wstring scheme = environmentValue(L"TALLIMORE_STANDIN_SCHEME");
  if (scheme.empty())
    return;
  const DWORD light = scheme == L"light" ? 1 : 0;
  RegSetKeyValueW(HKEY_CURRENT_USER,
                  L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                  L"AppsUseLightTheme", REG_DWORD, &light, sizeof light);
  SendMessageW(parentWindow, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  logWindow("scheme-switched", parentWindow);
}

// Minimises the host window and, for "restore", restores it a moment later.
void minimise() {
  const std::wstring how = environmentValue(L"TALLIMORE_STANDIN_MINIMISE");
  if (how.empty())
    return;
  ShowWindow(parentWindow, SW_MINIMIZE);
  log("minimised");
  if (how == L"restore")
    callLater([] {
      ShowWindow(parentWindow, SW_RESTORE);
      log("restored");
      logWindow("restored", parentWindow);
    });
}

// Sizes the host window far below any useful size and logs what it became.
void shrink() {
  if (environmentValue(L"TALLIMORE_STANDIN_SHRINK").empty())
    return;
  SetWindowPos(parentWindow, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  logWindow("shrunk", parentWindow);
}

// --- Downloads ----------------------------------------------------------------------------

LPWSTR taskMemCopy(const std::wstring &text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto *const copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (copy != nullptr)
    std::memcpy(copy, text.c_str(), bytes);
  return copy;
}

constexpr char operationName[] = "ICoreWebView2DownloadOperation";
constexpr char downloadArgsName[] = "ICoreWebView2DownloadStartingEventArgs";
constexpr char deferralName[] = "ICoreWebView2Deferral";

struct DownloadStarting;

// An object of the event, each interface in a part of its own that knows the event.
template <typename Interface> struct DownloadPart {
  Interface object;
  DownloadStarting *event;
};

template <typename Interface> DownloadStarting *eventOf(Interface *self) {
  return reinterpret_cast<DownloadPart<Interface> *>(self)->event;
}

// One DownloadStarting event: its arguments, the download and the deferral the host may
// take, and what the host answered.
struct DownloadStarting {
  DownloadPart<ICoreWebView2DownloadStartingEventArgs> args;
  DownloadPart<ICoreWebView2DownloadOperation> operation;
  DownloadPart<ICoreWebView2Deferral> deferral;
  std::wstring uri;
  std::wstring path;
  BOOL cancel = FALSE;
  BOOL handled = FALSE;
  bool deferred = false;
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
  std::vector<ICoreWebView2StateChangedEventHandler *> stateHandlers;
};

void downloadAnswered(DownloadStarting *event);

ICoreWebView2DownloadOperationVtbl operationTable() {
  auto table = catchAllTable<ICoreWebView2DownloadOperationVtbl, operationName>();
  setUnknown<operationName, IID_ICoreWebView2DownloadOperation>(table);
  table.get_Uri = [](ICoreWebView2DownloadOperation *self, LPWSTR *uri) -> HRESULT {
    *uri = taskMemCopy(eventOf(self)->uri);
    return *uri != nullptr ? S_OK : E_OUTOFMEMORY;
  };
  table.get_ResultFilePath = [](ICoreWebView2DownloadOperation *self, LPWSTR *path) -> HRESULT {
    *path = taskMemCopy(eventOf(self)->path);
    return *path != nullptr ? S_OK : E_OUTOFMEMORY;
  };
  table.get_State = [](ICoreWebView2DownloadOperation *self,
                       COREWEBVIEW2_DOWNLOAD_STATE *state) -> HRESULT {
    *state = eventOf(self)->state;
    return S_OK;
  };
  table.get_InterruptReason = [](ICoreWebView2DownloadOperation *self,
                                 COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON *reason) -> HRESULT {
    *reason = eventOf(self)->reason;
    return S_OK;
  };
  table.add_StateChanged = [](ICoreWebView2DownloadOperation *self,
                              ICoreWebView2StateChangedEventHandler *handler,
                              EventRegistrationToken *token) -> HRESULT {
    log("add_StateChanged");
    handler->lpVtbl->AddRef(handler);
    eventOf(self)->stateHandlers.push_back(handler);
    token->value = static_cast<INT64>(eventOf(self)->stateHandlers.size());
    return S_OK;
  };
  return table;
}
ICoreWebView2DownloadOperationVtbl operationVtbl = operationTable();

ICoreWebView2DeferralVtbl deferralTable() {
  auto table = catchAllTable<ICoreWebView2DeferralVtbl, deferralName>();
  setUnknown<deferralName, IID_ICoreWebView2Deferral>(table);
  table.Complete = [](ICoreWebView2Deferral *self) -> HRESULT {
    downloadAnswered(eventOf(self));
    return S_OK;
  };
  return table;
}
ICoreWebView2DeferralVtbl deferralVtbl = deferralTable();

ICoreWebView2DownloadStartingEventArgsVtbl downloadArgsTable() {
  auto table = catchAllTable<ICoreWebView2DownloadStartingEventArgsVtbl, downloadArgsName>();
  setUnknown<downloadArgsName, IID_ICoreWebView2DownloadStartingEventArgs>(table);
  table.get_DownloadOperation = [](ICoreWebView2DownloadStartingEventArgs *self,
                                   ICoreWebView2DownloadOperation **operation) -> HRESULT {
    *operation = &eventOf(self)->operation.object;
    return S_OK;
  };
  table.put_Cancel = [](ICoreWebView2DownloadStartingEventArgs *self, BOOL cancel) -> HRESULT {
    eventOf(self)->cancel = cancel;
    return S_OK;
  };
  table.get_ResultFilePath = [](ICoreWebView2DownloadStartingEventArgs *self,
                                LPWSTR *path) -> HRESULT {
    *path = taskMemCopy(eventOf(self)->path);
    return *path != nullptr ? S_OK : E_OUTOFMEMORY;
  };
  table.put_ResultFilePath = [](ICoreWebView2DownloadStartingEventArgs *self,
                                LPCWSTR path) -> HRESULT {
    eventOf(self)->path = path;
    return S_OK;
  };
  table.put_Handled = [](ICoreWebView2DownloadStartingEventArgs *self, BOOL handled) -> HRESULT {
    eventOf(self)->handled = handled;
    return S_OK;
  };
  table.GetDeferral = [](ICoreWebView2DownloadStartingEventArgs *self,
                         ICoreWebView2Deferral **deferral) -> HRESULT {
    eventOf(self)->deferred = true;
    *deferral = &eventOf(self)->deferral.object;
    return S_OK;
  };
  return table;
}
ICoreWebView2DownloadStartingEventArgsVtbl downloadArgsVtbl = downloadArgsTable();

std::vector<ICoreWebView2DownloadStartingEventHandler *> downloadHandlers;
ICoreWebView2 *downloadSender = nullptr;
std::deque<std::wstring> downloadsLeft;
std::deque<std::wstring> downloadNames;
std::deque<std::wstring> saveAnswers;
std::deque<std::wstring> writeAnswers;
DownloadStarting *downloading = nullptr; // raised, not answered yet

std::wstring takeNext(std::deque<std::wstring> &list) {
  if (list.empty())
    return {};
  std::wstring next = std::move(list.front());
  list.pop_front();
  return next;
}

std::deque<std::wstring> queueOf(const wchar_t *variable, wchar_t separator) {
  const auto parts = split(environmentValue(variable), separator, separator == L'|');
  return {parts.begin(), parts.end()};
}

std::wstring documentsFolder() {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path)))
    folder = path;
  CoTaskMemFree(path);
  return folder;
}

std::wstring className(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  return name;
}

// The first visible window of `className` that `each` (EnumThreadWindows or
// EnumChildWindows on its first argument) finds, other than the host's.
template <typename Enumerate, typename Where>
HWND firstVisible(Enumerate each, Where where, const wchar_t *windowClass) {
  struct Search {
    const wchar_t *windowClass;
    HWND found;
  } search{windowClass, nullptr};
  each(
      where,
      [](HWND window, LPARAM out) -> BOOL {
        auto *const s = reinterpret_cast<Search *>(out);
        if (window == parentWindow || !IsWindowVisible(window) ||
            className(window) != s->windowClass)
          return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring windowText(HWND window) {
  wchar_t text[512] = L"";
  GetWindowTextW(window, text, 512);
  return text;
}

// Answers the host's save dialog, once it is up, as the user would: logs who owns it
// and the name in its one edit field, then types the path or presses Save or Cancel.
void CALLBACK answerSaveDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  const HWND dialog = firstVisible(EnumThreadWindows, GetCurrentThreadId(), L"#32770");
  if (dialog == nullptr)
    return; // not up yet: looked for again on the next tick
  KillTimer(nullptr, timer);
  const HWND field = firstVisible(EnumChildWindows, dialog, L"Edit");
  log(std::string("save-dialog owner=") +
      (GetWindow(dialog, GW_OWNER) == parentWindow ? "host" : "other") +
      " name=" + utf8(windowText(field)) + " documents=" + utf8(documentsFolder()));
  const std::wstring answer = takeNext(saveAnswers);
  if (answer.empty())
    return; // no word left: the dialog is left to whoever is at the screen
  if (answer != L"accept" && answer != L"cancel")
    SetWindowTextW(field, answer.c_str());
  PostMessageW(dialog, WM_COMMAND, answer == L"cancel" ? IDCANCEL : IDOK, 0);
}

void raiseNextDownload();

// The engine writes the file the host chose, or fails to, and tells the host.
void finishWriting(DownloadStarting *event) {
  const bool fails = takeNext(writeAnswers) == L"fail";
  event->state =
      fails ? COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED : COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
  if (fails)
    event->reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_NO_SPACE;
  for (ICoreWebView2StateChangedEventHandler *handler : event->stateHandlers) {
    handler->lpVtbl->Invoke(handler, &event->operation.object, nullptr);
    handler->lpVtbl->Release(handler);
  }
  log(std::string("StateChanged ") + (fails ? "interrupted no-space" : "completed"));
}

void downloadAnswered(DownloadStarting *event) {
  log("DownloadStarting " + utf8(event->uri) + " deferred=" + std::to_string(event->deferred) +
      " cancel=" + std::to_string(event->cancel) + " handled=" + std::to_string(event->handled) +
      " path=" + utf8(event->path));
  if (event != downloading)
    return;
  downloading = nullptr;
  // The host still lets go of its references after this call: gone only after that.
  callLater([event] {
    if (event->handled)
      finishWriting(event);
    delete event;
    raiseNextDownload();
  });
}

// Raises DownloadStarting for the next URI, as the engine does when the page starts a
// download; the next one follows the host's answer.
void raiseNextDownload() {
  if (downloadsLeft.empty() || downloading != nullptr)
    return;
  auto *const event = new DownloadStarting{};
  event->args = {{&downloadArgsVtbl}, event};
  event->operation = {{&operationVtbl}, event};
  event->deferral = {{&deferralVtbl}, event};
  event->uri = takeNext(downloadsLeft);
  event->path = L"C:\\users\\Public\\Downloads\\" + takeNext(downloadNames);
  downloading = event;
  for (ICoreWebView2DownloadStartingEventHandler *handler : downloadHandlers)
    handler->lpVtbl->Invoke(handler, downloadSender, &event->args.object);
  if (!event->deferred)
    downloadAnswered(event);
  else
    SetTimer(nullptr, 0, 100, &answerSaveDialog);
}

void startDownloads(ICoreWebView2 *sender) {
  downloadSender = sender;
  downloadsLeft = queueOf(L"TALLIMORE_STANDIN_DOWNLOADS", L' ');
  downloadNames = queueOf(L"TALLIMORE_STANDIN_DOWNLOAD_NAMES", L'|');
  saveAnswers = queueOf(L"TALLIMORE_STANDIN_SAVE", L' ');
  writeAnswers = queueOf(L"TALLIMORE_STANDIN_WRITE", L' ');
  raiseNextDownload();
}

ICoreWebView2_19Vtbl webViewTable() {
  auto table = catchAllTable<ICoreWebView2_19Vtbl, webViewName>();
  setUnknown<webViewName, IID_ICoreWebView2>(table);
  table.QueryInterface = [](ICoreWebView2_19 *self, REFIID iid, void **object) -> HRESULT {
    return answer<webViewName>(
        self, iid, object,
        IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ICoreWebView2) ||
            ((IsEqualIID(iid, IID_ICoreWebView2_19) || IsEqualIID(iid, IID_ICoreWebView2_4)) &&
             mode() != "old-runtime"));
  };
  table.put_MemoryUsageTargetLevel = [](ICoreWebView2_19 *,
                                        COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL level) -> HRESULT {
    log("put_MemoryUsageTargetLevel " + std::to_string(level));
    return S_OK;
  };
  table.Reload = [](ICoreWebView2_19 *self) -> HRESULT {
    log("Reload");
    stopHanging();
    const std::wstring failure = failureAfter(navigations++);
    auto *const sender = reinterpret_cast<ICoreWebView2 *>(self);
    if (!failure.empty())
      callLater([sender, failure] { processFailed(sender, failure); });
    return S_OK;
  };
  table.add_ProcessFailed = [](ICoreWebView2_19 *, ICoreWebView2ProcessFailedEventHandler *handler,
                               EventRegistrationToken *token) -> HRESULT {
    log("add_ProcessFailed");
    handler->lpVtbl->AddRef(handler);
    failureHandlers.push_back(handler);
    token->value = static_cast<INT64>(failureHandlers.size());
    return S_OK;
  };
  table.get_Settings = [](ICoreWebView2_19 *, ICoreWebView2Settings **out) -> HRESULT {
    log("get_Settings");
    *out = &settings;
    return S_OK;
  };
  table.Navigate = [](ICoreWebView2_19 *self, LPCWSTR uri) -> HRESULT {
    log("Navigate " + text(uri));
    const std::wstring page = uri;
    auto *const sender = reinterpret_cast<ICoreWebView2 *>(self);
    const std::wstring failure = failureAfter(navigations++);
    callLater([sender, page, failure] {
      navigationStarting(sender, page);
      for (const std::wstring &foreign : foreignUrls())
        navigationStarting(sender, foreign);
      startDownloads(sender);
      for (const std::wstring &key :
           split(environmentValue(L"TALLIMORE_STANDIN_KEYS"), L' ', false))
        keyPressed(controllerObject(), key);
      if (!failure.empty())
        processFailed(sender, failure);
      else
        minimise();
      startHanging();
      shrink();
      switchScheme();
    });
    return S_OK;
  };
  table.add_DownloadStarting = [](ICoreWebView2_19 *,
                                  ICoreWebView2DownloadStartingEventHandler *handler,
                                  EventRegistrationToken *token) -> HRESULT {
    log("add_DownloadStarting");
    handler->lpVtbl->AddRef(handler);
    downloadHandlers.push_back(handler);
    token->value = static_cast<INT64>(downloadHandlers.size());
    return S_OK;
  };
  table.add_NavigationStarting = [](ICoreWebView2_19 *,
                                    ICoreWebView2NavigationStartingEventHandler *handler,
                                    EventRegistrationToken *token) -> HRESULT {
    log("add_NavigationStarting");
    handler->lpVtbl->AddRef(handler);
    navigationHandlers.push_back(handler);
    token->value = static_cast<INT64>(navigationHandlers.size());
    return S_OK;
  };
  return table;
}
ICoreWebView2_19Vtbl webViewVtbl = webViewTable();
ICoreWebView2_19 webView{&webViewVtbl};
ICoreWebView2_19 *webViewObject() { return &webView; }

// --- The controller -----------------------------------------------------------------------

constexpr char controllerName[] = "ICoreWebView2Controller4";

bool closed = false;

ICoreWebView2Controller4Vtbl controllerTable() {
  auto table = catchAllTable<ICoreWebView2Controller4Vtbl, controllerName>();
  setUnknown<controllerName, IID_ICoreWebView2Controller>(table);
  table.QueryInterface = [](ICoreWebView2Controller4 *self, REFIID iid, void **object) -> HRESULT {
    const bool newer = IsEqualIID(iid, IID_ICoreWebView2Controller4) ||
                       IsEqualIID(iid, IID_ICoreWebView2Controller3) ||
                       IsEqualIID(iid, IID_ICoreWebView2Controller2);
    return answer<controllerName>(self, iid, object,
                                  IsEqualIID(iid, IID_IUnknown) ||
                                      IsEqualIID(iid, IID_ICoreWebView2Controller) ||
                                      (newer && mode() != "old-runtime"));
  };
  table.put_IsVisible = [](ICoreWebView2Controller4 *, BOOL visible) -> HRESULT {
    log("put_IsVisible " + std::to_string(visible));
    return S_OK;
  };
  table.put_DefaultBackgroundColor = [](ICoreWebView2Controller4 *,
                                        COREWEBVIEW2_COLOR colour) -> HRESULT {
    log("put_DefaultBackgroundColor " + colourText(colour));
    return S_OK;
  };
  table.add_AcceleratorKeyPressed = [](ICoreWebView2Controller4 *,
                                       ICoreWebView2AcceleratorKeyPressedEventHandler *handler,
                                       EventRegistrationToken *token) -> HRESULT {
    log("add_AcceleratorKeyPressed");
    handler->lpVtbl->AddRef(handler);
    keyHandlers.push_back(handler);
    token->value = static_cast<INT64>(keyHandlers.size());
    return S_OK;
  };
  table.put_Bounds = [](ICoreWebView2Controller4 *, RECT bounds) -> HRESULT {
    log("put_Bounds " + rectText(bounds));
    logWindow("at-bounds", parentWindow);
    return S_OK;
  };
  table.MoveFocus = [](ICoreWebView2Controller4 *,
                       COREWEBVIEW2_MOVE_FOCUS_REASON reason) -> HRESULT {
    log("MoveFocus " + std::to_string(reason));
    if (closed)
      return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    // Like the engine: the keyboard focus goes to its own window inside the host's.
    SetFocus(engineWindow);
    return S_OK;
  };
  table.NotifyParentWindowPositionChanged = [](ICoreWebView2Controller4 *) -> HRESULT {
    log("NotifyParentWindowPositionChanged");
    return S_OK;
  };
  table.Close = [](ICoreWebView2Controller4 *) -> HRESULT {
    log(std::string("Close") + (IsWindow(parentWindow) ? " window-alive" : " window-gone"));
    closed = true;
    // Like the engine, a closed view lets go of every handler.
    navigationHandlers.clear();
    keyHandlers.clear();
    failureHandlers.clear();
    downloadHandlers.clear();
    return S_OK;
  };
  table.get_CoreWebView2 = [](ICoreWebView2Controller4 *, ICoreWebView2 **out) -> HRESULT {
    log("get_CoreWebView2");
    *out = reinterpret_cast<ICoreWebView2 *>(&webView);
    return S_OK;
  };
  table.put_AllowExternalDrop = [](ICoreWebView2Controller4 *, BOOL allow) -> HRESULT {
    log("put_AllowExternalDrop " + std::to_string(allow));
    return S_OK;
  };
  return table;
}
ICoreWebView2Controller4Vtbl controllerVtbl = controllerTable();
ICoreWebView2Controller4 controller{&controllerVtbl};
ICoreWebView2Controller *controllerObject() {
  return reinterpret_cast<ICoreWebView2Controller *>(&controller);
}

// The engine puts a child window into the host's window. Destroying the host window
// while the controller is held back aborts the creation.
ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *heldHandler = nullptr;

LRESULT CALLBACK childProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && heldHandler != nullptr) {
    log("controller-handler E_ABORT");
    auto *const handler = std::exchange(heldHandler, nullptr);
    handler->lpVtbl->Invoke(handler, E_ABORT, nullptr);
    log("controller-handler returned");
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void makeEngineWindow(HWND parent) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &childProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TallimoreStandInChild";
  RegisterClassW(&windowClass);
  engineWindow = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 10,
                                 10, parent, nullptr, windowClass.hInstance, nullptr);
}

// --- The environment ----------------------------------------------------------------------

constexpr char optionsName[] = "ICoreWebView2ControllerOptions3";

ICoreWebView2ControllerOptions3Vtbl optionsTable() {
  auto table = catchAllTable<ICoreWebView2ControllerOptions3Vtbl, optionsName>();
  setUnknown<optionsName, IID_ICoreWebView2ControllerOptions>(table);
  table.QueryInterface = [](ICoreWebView2ControllerOptions3 *self, REFIID iid,
                            void **object) -> HRESULT {
    return answer<optionsName>(self, iid, object,
                               IsEqualIID(iid, IID_IUnknown) ||
                                   IsEqualIID(iid, IID_ICoreWebView2ControllerOptions) ||
                                   IsEqualIID(iid, IID_ICoreWebView2ControllerOptions2) ||
                                   IsEqualIID(iid, IID_ICoreWebView2ControllerOptions3));
  };
  table.put_DefaultBackgroundColor = [](ICoreWebView2ControllerOptions3 *,
                                        COREWEBVIEW2_COLOR colour) -> HRESULT {
    log("ControllerOptions put_DefaultBackgroundColor " + colourText(colour));
    return S_OK;
  };
  return table;
}
ICoreWebView2ControllerOptions3Vtbl optionsVtbl = optionsTable();
ICoreWebView2ControllerOptions3 controllerOptions{&optionsVtbl};

int controllersMade = 0;

// What the controller handler is told, and when, after the request for one.
HRESULT makeController(HWND parent,
                       ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *handler) {
  logWindow("at-controller", parent);
  parentWindow = parent;
  closed = false;
  if (engineWindow == nullptr)
    makeEngineWindow(parent);
  handler->lpVtbl->AddRef(handler);
  if (mode() == "hold-controller") {
    heldHandler = handler;
    log("holding-controller");
    return S_OK;
  }
  if (mode() == "fail-controller-inside") {
    log("controller-handler E_FAIL inside");
    handler->lpVtbl->Invoke(handler, E_FAIL, nullptr);
    handler->lpVtbl->Release(handler);
    log("controller-handler returned");
    return S_OK;
  }
  const bool fails =
      mode() == "fail-controller" || (mode() == "fail-controller-once" && controllersMade == 0);
  ++controllersMade;
  callLater([handler, fails] {
    if (fails) {
      log("controller-handler E_FAIL");
      handler->lpVtbl->Invoke(handler, E_FAIL, nullptr);
    } else if (mode() == "fail-controller-invalid-state") {
      log("controller-handler ERROR_INVALID_STATE");
      handler->lpVtbl->Invoke(handler, HRESULT_FROM_WIN32(ERROR_INVALID_STATE), nullptr);
    } else {
      log("controller-handler S_OK");
      handler->lpVtbl->Invoke(handler, S_OK,
                              reinterpret_cast<ICoreWebView2Controller *>(&controller));
    }
    handler->lpVtbl->Release(handler);
    log("controller-handler returned");
  });
  return S_OK;
}

constexpr char environmentName[] = "ICoreWebView2Environment10";

ICoreWebView2Environment10Vtbl environmentTable() {
  auto table = catchAllTable<ICoreWebView2Environment10Vtbl, environmentName>();
  setUnknown<environmentName, IID_ICoreWebView2Environment>(table);
  table.QueryInterface = [](ICoreWebView2Environment10 *self, REFIID iid,
                            void **object) -> HRESULT {
    return answer<environmentName>(
        self, iid, object,
        IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ICoreWebView2Environment) ||
            (IsEqualIID(iid, IID_ICoreWebView2Environment10) && mode() != "old-runtime"));
  };
  table.CreateCoreWebView2Controller =
      [](ICoreWebView2Environment10 *, HWND parent,
         ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *handler) -> HRESULT {
    log("CreateCoreWebView2Controller");
    return makeController(parent, handler);
  };
  table.CreateCoreWebView2ControllerOptions =
      [](ICoreWebView2Environment10 *, ICoreWebView2ControllerOptions **options) -> HRESULT {
    log("CreateCoreWebView2ControllerOptions");
    *options = reinterpret_cast<ICoreWebView2ControllerOptions *>(&controllerOptions);
    return S_OK;
  };
  table.CreateCoreWebView2ControllerWithOptions =
      [](ICoreWebView2Environment10 *, HWND parent, ICoreWebView2ControllerOptions *options,
         ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *handler) -> HRESULT {
    log(std::string("CreateCoreWebView2ControllerWithOptions options=") +
        (options == reinterpret_cast<ICoreWebView2ControllerOptions *>(&controllerOptions)
             ? "own"
             : "other"));
    return makeController(parent, handler);
  };
  return table;
}
ICoreWebView2Environment10Vtbl environmentVtbl = environmentTable();
ICoreWebView2Environment10 environment{&environmentVtbl};

HRESULT start(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler) {
  log("environment WEBVIEW2_DEFAULT_BACKGROUND_COLOR=" +
      utf8(environmentValue(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR")));
  const std::string behaviour = mode();
  if (behaviour == "refuse") {
    log("refused");
    return E_FAIL;
  }
  // The real runtime asks the handler for its own interface: so does the stand-in.
  void *asked = nullptr;
  if (FAILED(handler->lpVtbl->QueryInterface(
          handler, IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, &asked)) ||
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
  if (behaviour.starts_with("fail-inside")) {
    log("environment-handler E_FAIL inside");
    own->lpVtbl->Invoke(own, E_FAIL, nullptr);
    own->lpVtbl->Release(own);
    log("environment-handler returned");
    return behaviour == "fail-inside-refuse" ? E_FAIL : S_OK;
  }
  callLater([own, behaviour] {
    if (behaviour == "fail-environment") {
      log("environment-handler E_FAIL");
      own->lpVtbl->Invoke(own, E_FAIL, nullptr);
    } else if (behaviour == "fail-environment-denied") {
      log("environment-handler E_ACCESSDENIED");
      own->lpVtbl->Invoke(own, E_ACCESSDENIED, nullptr);
    } else {
      log("environment-handler S_OK");
      own->lpVtbl->Invoke(own, S_OK, reinterpret_cast<ICoreWebView2Environment *>(&environment));
    }
    own->lpVtbl->Release(own);
    log("environment-handler returned");
  });
  return S_OK;
}

} // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions *options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler) {
  log("CreateCoreWebView2EnvironmentWithOptions browserExecutableFolder=" +
      text(browserExecutableFolder) + " userDataFolder=" + text(userDataFolder) +
      " options=" + (options ? "set" : "<null>"));
  return start(handler);
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(
        bool flag, int runtimeKind, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions *options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler) {
  log("CreateWebViewEnvironmentWithOptionsInternal flag=" + std::to_string(flag ? 1 : 0) +
      " kind=" + std::to_string(runtimeKind) + " userDataFolder=" + text(userDataFolder) +
      " options=" + (options ? "set" : "<null>"));
  // Which of the installed runtimes was started.
  HMODULE self = nullptr;
  wchar_t path[MAX_PATH] = L"";
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&start), &self);
  GetModuleFileNameW(self, path, MAX_PATH);
  log("runtime " + utf8(path));
  return start(handler);
}

// rundll32 WebView2Loader.dll,HoldProfileGuard <profile folder>: holds the program's guard
// of that profile as a copy running with other rights holds it (here: one that lets no
// one else open it), until the process is ended.
extern "C" __declspec(dllexport) void CALLBACK
    HoldProfileGuardW(HWND, HINSTANCE, LPWSTR folder, int) {
  ACL nobody;
  InitializeAcl(&nobody, sizeof nobody, ACL_REVISION);
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, &nobody, FALSE);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  const std::wstring name =
      tallimore::win32::instanceObjectName(tallimore::win32::profileKey(folder));
  const HANDLE guard = CreateMutexW(&attributes, FALSE, name.c_str());
  log("guard " + utf8(name) + (guard != nullptr ? " held" : " not made"));
  for (;;)
    WaitForSingleObject(GetCurrentProcess(), INFINITE); // until ended from outside
}

// The exports must have the types the SDK and the program give them.
static_assert(std::is_same_v<decltype(&CreateCoreWebView2EnvironmentWithOptions),
                             tallimore::wv2::CreateEnvironmentWithOptions>);
static_assert(std::is_same_v<decltype(&CreateWebViewEnvironmentWithOptionsInternal),
                             tallimore::wv2::CreateEnvironmentInternal>);
