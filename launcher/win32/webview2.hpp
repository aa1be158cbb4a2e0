// The WebView2 interfaces, methods and identifiers this program uses, declared here from
// the engine's published binary interface (mingw-w64 ships no WebView2 header).
//
// Each interface is written once as a list of its own slots (those after IUnknown's
// three), in the engine's order. Methods the program calls are declared with their
// parameters (CALL); every other slot up to the last one needed is a placeholder (SKIP)
// that keeps the following slots in place. The list is expanded twice: into the
// interface (pure virtual methods in declaration order, which g++ lays out as the COM
// vtable, since no interface has a virtual destructor or overloaded methods) and into a
// plain table of one pointer per slot, whose offsets are checked against the engine's
// slot numbers at the end of this file.
#pragma once

#include <cstddef>

#include <unknwn.h>
#include <windows.h>

namespace tallimore::wv2 {

struct ICoreWebView2Environment;
struct ICoreWebView2Controller;
struct ICoreWebView2;
struct ICoreWebView2Settings;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;

// COREWEBVIEW2_MOVE_FOCUS_REASON, a 32-bit enumeration.
enum MoveFocusReason : int {
  MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
  MOVE_FOCUS_REASON_NEXT = 1,
  MOVE_FOCUS_REASON_PREVIOUS = 2,
};

// Expansions of a slot list: into an interface, and into the table of slots.
#define TALLIMORE_WV2_CALL(name, params) virtual HRESULT STDMETHODCALLTYPE name params = 0;
#define TALLIMORE_WV2_SKIP(name) virtual HRESULT STDMETHODCALLTYPE unused_##name() = 0;
#define TALLIMORE_WV2_CALL_SLOT(name, params) void *name;
#define TALLIMORE_WV2_SKIP_SLOT(name) void *unused_##name;

#define TALLIMORE_WV2_DECLARE(Interface, SLOTS)                                                    \
  struct Interface : IUnknown {                                                                    \
    SLOTS(TALLIMORE_WV2_CALL, TALLIMORE_WV2_SKIP)                                                  \
  };                                                                                               \
  struct Interface##Slots {                                                                        \
    void *QueryInterface;                                                                          \
    void *AddRef;                                                                                  \
    void *Release;                                                                                 \
    SLOTS(TALLIMORE_WV2_CALL_SLOT, TALLIMORE_WV2_SKIP_SLOT)                                        \
  };

// ICoreWebView2Environment, slots 3 to 3 of 7.
#define TALLIMORE_WV2_ENVIRONMENT_SLOTS(CALL, SKIP)                                                \
  CALL(CreateCoreWebView2Controller,                                                               \
       (HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler * handler))
TALLIMORE_WV2_DECLARE(ICoreWebView2Environment, TALLIMORE_WV2_ENVIRONMENT_SLOTS)

// ICoreWebView2Controller, slots 3 to 25 (all of them).
#define TALLIMORE_WV2_CONTROLLER_SLOTS(CALL, SKIP)                                                 \
  SKIP(get_IsVisible)                                                                              \
  SKIP(put_IsVisible)                                                                              \
  SKIP(get_Bounds)                                                                                 \
  CALL(put_Bounds, (RECT bounds))                                                                  \
  SKIP(get_ZoomFactor)                                                                             \
  SKIP(put_ZoomFactor)                                                                             \
  SKIP(add_ZoomFactorChanged)                                                                      \
  SKIP(remove_ZoomFactorChanged)                                                                   \
  SKIP(SetBoundsAndZoomFactor)                                                                     \
  CALL(MoveFocus, (MoveFocusReason reason))                                                        \
  SKIP(add_MoveFocusRequested)                                                                     \
  SKIP(remove_MoveFocusRequested)                                                                  \
  SKIP(add_GotFocus)                                                                               \
  SKIP(remove_GotFocus)                                                                            \
  SKIP(add_LostFocus)                                                                              \
  SKIP(remove_LostFocus)                                                                           \
  SKIP(add_AcceleratorKeyPressed)                                                                  \
  SKIP(remove_AcceleratorKeyPressed)                                                               \
  SKIP(get_ParentWindow)                                                                           \
  SKIP(put_ParentWindow)                                                                           \
  CALL(NotifyParentWindowPositionChanged, ())                                                      \
  CALL(Close, ())                                                                                  \
  CALL(get_CoreWebView2, (ICoreWebView2 * *coreWebView2))
TALLIMORE_WV2_DECLARE(ICoreWebView2Controller, TALLIMORE_WV2_CONTROLLER_SLOTS)

// ICoreWebView2, slots 3 to 5 of 60.
#define TALLIMORE_WV2_WEBVIEW_SLOTS(CALL, SKIP)                                                    \
  CALL(get_Settings, (ICoreWebView2Settings * *settings))                                          \
  SKIP(get_Source)                                                                                 \
  CALL(Navigate, (LPCWSTR uri))
TALLIMORE_WV2_DECLARE(ICoreWebView2, TALLIMORE_WV2_WEBVIEW_SLOTS)

// ICoreWebView2Settings, slots 3 to 14 of 20.
#define TALLIMORE_WV2_SETTINGS_SLOTS(CALL, SKIP)                                                   \
  SKIP(get_IsScriptEnabled)                                                                        \
  SKIP(put_IsScriptEnabled)                                                                        \
  SKIP(get_IsWebMessageEnabled)                                                                    \
  SKIP(put_IsWebMessageEnabled)                                                                    \
  SKIP(get_AreDefaultScriptDialogsEnabled)                                                         \
  SKIP(put_AreDefaultScriptDialogsEnabled)                                                         \
  SKIP(get_IsStatusBarEnabled)                                                                     \
  SKIP(put_IsStatusBarEnabled)                                                                     \
  SKIP(get_AreDevToolsEnabled)                                                                     \
  CALL(put_AreDevToolsEnabled, (BOOL areDevToolsEnabled))                                          \
  SKIP(get_AreDefaultContextMenusEnabled)                                                          \
  CALL(put_AreDefaultContextMenusEnabled, (BOOL enabled))
TALLIMORE_WV2_DECLARE(ICoreWebView2Settings, TALLIMORE_WV2_SETTINGS_SLOTS)

// The two completion handlers, implemented by the program and called by the engine.
#define TALLIMORE_WV2_ENVIRONMENT_HANDLER_SLOTS(CALL, SKIP)                                        \
  CALL(Invoke, (HRESULT errorCode, ICoreWebView2Environment * result))
TALLIMORE_WV2_DECLARE(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                      TALLIMORE_WV2_ENVIRONMENT_HANDLER_SLOTS)

#define TALLIMORE_WV2_CONTROLLER_HANDLER_SLOTS(CALL, SKIP)                                         \
  CALL(Invoke, (HRESULT errorCode, ICoreWebView2Controller * result))
TALLIMORE_WV2_DECLARE(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                      TALLIMORE_WV2_CONTROLLER_HANDLER_SLOTS)

// Interface identifiers.
inline constexpr IID IID_ICoreWebView2Environment = {
    0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
inline constexpr IID IID_ICoreWebView2Controller = {
    0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
inline constexpr IID IID_ICoreWebView2 = {
    0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
inline constexpr IID IID_ICoreWebView2Settings = {
    0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
inline constexpr IID IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr IID IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};

// The loader's documented export (WebView2Loader.dll). The options object is not used
// by this program and always passed as null, so it is typed as IUnknown.
inline constexpr char createEnvironmentExport[] = "CreateCoreWebView2EnvironmentWithOptions";
using CreateEnvironmentWithOptions = HRESULT(STDMETHODCALLTYPE *)(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, IUnknown *environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler);

// The installed runtime's own entry point (EmbeddedBrowserWebView.dll), which the loader
// calls: a one-byte flag (always true), the runtime kind (0: installed Evergreen runtime),
// the user-data folder, the options and the handler.
inline constexpr char createEnvironmentInternalExport[] =
    "CreateWebViewEnvironmentWithOptionsInternal";
using CreateEnvironmentInternal = HRESULT(STDMETHODCALLTYPE *)(
    bool unknownFlag, int runtimeKind, PCWSTR userDataFolder, IUnknown *environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler);

// --- The engine's slot numbers ------------------------------------------------------------

constexpr std::size_t slotAt(std::size_t byteOffset) { return byteOffset / sizeof(void *); }

#define TALLIMORE_WV2_SLOT(Interface, method) slotAt(offsetof(Interface##Slots, method))

static_assert(TALLIMORE_WV2_SLOT(ICoreWebView2Environment, QueryInterface) == 0);
static_assert(TALLIMORE_WV2_SLOT(ICoreWebView2Environment, Release) == 2);
static_assert(TALLIMORE_WV2_SLOT(ICoreWebView2Environment, CreateCoreWebView2Controller) == 3);

static_assert(TALLIMORE_WV2_SLOT(ICoreWebView2Controller, put_Bounds) == 6);
static_assert(TALLIMORE_WV2_SLOT(ICoreWebView2Controller, MoveFocus) == 12);
static_assert(TALLIMORE_WV2_SLOT(ICoreWebView2Controller, NotifyParentWindowPositionChanged) == 23);
static_assert(TALLIMORE_WV2_SLOT(ICoreWebView2Controller, Close) == 24);
static_assert(TALLIMORE_WV2_SLOT(ICoreWebView2Controller, get_CoreWebView2) == 25);
static_assert(sizeof(ICoreWebView2ControllerSlots) == 26 * sizeof(void *),
              "the controller's base interface has 26 slots");

static_assert(TALLIMORE_WV2_SLOT(ICoreWebView2, get_Settings) == 3);
static_assert(TALLIMORE_WV2_SLOT(ICoreWebView2, Navigate) == 5);

static_assert(TALLIMORE_WV2_SLOT(ICoreWebView2Settings, put_AreDevToolsEnabled) == 12);
static_assert(TALLIMORE_WV2_SLOT(ICoreWebView2Settings, put_AreDefaultContextMenusEnabled) == 14);

static_assert(TALLIMORE_WV2_SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                 Invoke) == 3);
static_assert(TALLIMORE_WV2_SLOT(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                 Invoke) == 3);

// --- The identifiers, checked against their registry form ----------------------------------

constexpr unsigned long long hexValue(const char *text, int first, int digits) {
  unsigned long long value = 0;
  for (int i = first; i < first + digits; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
    if (digit < 0)
      return ~0ull; // matches no field
    value = value * 16 + static_cast<unsigned long long>(digit);
  }
  return value;
}

// `text` as written in the registry without braces: XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX.
constexpr bool sameIid(const IID &iid, const char (&text)[37]) {
  if (iid.Data1 != hexValue(text, 0, 8) || iid.Data2 != hexValue(text, 9, 4) ||
      iid.Data3 != hexValue(text, 14, 4) || iid.Data4[0] != hexValue(text, 19, 2) ||
      iid.Data4[1] != hexValue(text, 21, 2))
    return false;
  for (int i = 2; i < 8; ++i)
    if (iid.Data4[i] != hexValue(text, 24 + 2 * (i - 2), 2))
      return false;
  return text[8] == '-' && text[13] == '-' && text[18] == '-' && text[23] == '-';
}

static_assert(sameIid(IID_ICoreWebView2Environment, "B96D755E-0319-4E92-A296-23436F46A1FC"));
static_assert(sameIid(IID_ICoreWebView2Controller, "4D00C0D1-9434-4EB6-8078-8697A560334F"));
static_assert(sameIid(IID_ICoreWebView2, "76ECEACB-0462-4D94-AC83-423A6793775E"));
static_assert(sameIid(IID_ICoreWebView2Settings, "E562E4F0-D7FA-43AC-8D71-C05150499F00"));
static_assert(sameIid(IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                      "4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D"));
static_assert(sameIid(IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                      "6C4819F3-C9B7-4260-8127-C9F5BDE7F68C"));
static_assert(!sameIid(IID_ICoreWebView2, "76ECEACB-0462-4D94-AC83-423A6793775F"));

// Parameter sizes the engine relies on.
static_assert(sizeof(BOOL) == 4 && sizeof(MoveFocusReason) == 4);
static_assert(sizeof(RECT) == 16 && sizeof(HRESULT) == 4);

// The declared interfaces are nothing but a vtable pointer, as COM objects are.
static_assert(sizeof(ICoreWebView2Controller) == sizeof(void *));

} // namespace tallimore::wv2
