// The web view host on Linux: GTK 3 and WebKitGTK 4.1, the window itself in web_view.cpp.
#include "app_info.hpp"
#include "colour_scheme.hpp"
#include "core.hpp"
#include "engine_paths.hpp"
#include "host.hpp"
#include "warning.hpp"
#include "web_view.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace tallimore {
namespace {

// The desktop-file id (resources/<id>.desktop): GTK names the window's class after it,
// which is how desktops match the window to its launcher entry and icon.
constexpr const char *appId = app_info::id;

// gtk_init_check once per process, then the desktop's colour scheme asked for; false when
// no display can be opened.
bool displayReady() {
  static const bool ready = [] {
    g_set_prgname(appId);
    g_set_application_name(app_info::name);
    if (!gtk_init_check(nullptr, nullptr))
      return false;
    gdk_set_program_class(appId); // else GDK capitalises the class: "Org.tallimore..."
    followDesktopColourScheme();
    return true;
  }();
  return ready;
}

// `path` with every link resolved; as it is when it cannot be resolved.
std::string realPath(const std::string &path) {
  char *real = ::realpath(path.c_str(), nullptr);
  if (!real)
    return path;
  std::string resolved = real;
  std::free(real);
  return resolved;
}

// No window can be shown at all; the message has been given.
struct NoDisplay {};

class GtkHost final : public Host {
public:
  std::unique_ptr<WebView> create(const WindowSettings &settings) override {
    if (!displayReady()) {
      std::cerr << app_info::name
                << ": no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)" << std::endl;
      throw NoDisplay{}; // a command-line program's failure: main ends with status 1
    }
    // The limit holds for the path the engine ends up at, links resolved.
    if (!engineCanUse(realPath(settings.userDataFolder))) {
      msg(writeFailedMessage(settings.userDataFolder));
      return nullptr;
    }
    return makeGtkWebView(settings);
  }

  void msg(const std::string &text) override {
    if (!displayReady()) {
      std::cerr << text << std::endl;
      return;
    }
    showWarning(nullptr, text);
  }
};

} // namespace

std::unique_ptr<Host> makePlatformHost() { return std::make_unique<GtkHost>(); }

} // namespace tallimore
