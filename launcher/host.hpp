// The web view host: the one seam between the launcher's straight-line start-up
// and a platform's window + browser engine. Each platform backend implements it in
// its own folder; the build picks the backend by the source files it compiles.
#pragma once

#include <memory>
#include <string>

namespace tallimore {

// What a window is created with. The values live in windowSettings() (core.hpp); the
// members here are only value-initialised, so that nothing is left indeterminate.
struct WindowSettings {
  void *parent = nullptr;     // owner window; none: a new top-level window
  bool debug{};               // the engine's default context menu, developer tools
  std::string userDataFolder; // the engine's profile (local storage); a path (core.hpp)
  bool autoFocus{};           // activating the window focuses the page
  std::string title;
  int width{};
  int height{};
  int minWidth{}; // the smallest client size the user may size the window to
  int minHeight{};
  int iconResource{};
  bool centre{};
};

// How setSize treats the size. None, the one the launcher uses: the window becomes
// resizable (with maximise) and its client area gets the size.
enum class SizeHint { None = 0 };

// A created window with its engine. The launcher owns it until destroy().
class WebView {
public:
  virtual ~WebView() = default;
  virtual void setSize(int width, int height, SizeHint hint) = 0;
  virtual void navigate(const std::string &url) = 0;
  // Runs the window's event loop on the calling thread until the window is gone.
  virtual void run() = 0;
  // Asks the window to close; harmless when it is already gone.
  virtual void destroy() = 0;
};

class Host {
public:
  virtual ~Host() = default;
  // Only creates the window: a visible, focused window filled by the engine, or nullptr
  // when it cannot be made; the host has then told the user why (on Windows: the
  // WebView2 Runtime is missing; on Linux: folders the engine cannot use). On Linux
  // without a display it says so on standard error and throws instead, since no message
  // box can be shown: the program then ends with status 1.
  virtual std::unique_ptr<WebView> create(const WindowSettings &settings) = 0;
  // A modal warning titled with the app's name, with one OK button; returns when
  // dismissed.
  virtual void msg(const std::string &text) = 0;
};

// Defined by the platform backend that the build compiles.
std::unique_ptr<Host> makePlatformHost();

} // namespace tallimore
