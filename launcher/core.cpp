#include "core.hpp"

#include "platform.hpp"

#include <memory>

namespace tallimore {

namespace fs = std::filesystem;

fs::path normalisePath(const fs::path &p) {
  fs::path n = p.lexically_normal();
  // "a/b/" keeps an empty last element after normalising; drop it, but keep a bare root.
  if (!n.has_filename() && n.has_relative_path())
    n = n.parent_path();
  return n;
}

fs::path chooseWindowsBase(const std::optional<fs::path> &localAppData, const fs::path &temp) {
  if (localAppData && localAppData->is_absolute())
    return normalisePath(*localAppData);
  return normalisePath(temp);
}

fs::path chooseXdgBase(const std::optional<std::string> &xdgDataHome,
                       const std::optional<std::string> &home, const fs::path &temp) {
  if (xdgDataHome && fs::path(*xdgDataHome).is_absolute())
    return normalisePath(*xdgDataHome);
  if (home && fs::path(*home).is_absolute())
    return normalisePath(fs::path(*home) / ".local" / "share");
  return normalisePath(temp);
}

AppPaths appPaths(const fs::path &base) {
  AppPaths paths;
  paths.appFolder = normalisePath(base / "Tallimore");
  paths.pageFolder = paths.appFolder / "app";
  paths.pageFile = paths.pageFolder / "index.html";
  paths.userDataFolder = paths.appFolder / "webview";
  return paths;
}

bool deployPage(const AppPaths &paths, std::string_view page) { return writePage(paths, page); }

std::string toUtf8(const fs::path &path) {
  const std::u8string text = path.u8string();
  return {reinterpret_cast<const char *>(text.data()), text.size()};
}

std::string fileUrl(std::string_view utf8Path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  static constexpr std::string_view kept = "-_.~$&+,/:;=@";
  std::string url = "file://";
  // A POSIX path brings its own leading slash; any other (C:\..., \\server\share\...)
  // gets one in front, so a network path becomes file://///server/share/...
  if (utf8Path.empty() || utf8Path.front() != '/')
    url += '/';
  for (const char c : utf8Path) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      url += '/';
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               kept.find(c) != std::string_view::npos) {
      url += c;
    } else {
      url += '%';
      url += hex[byte >> 4];
      url += hex[byte & 0xF];
    }
  }
  return url;
}

std::string fileUrl(const fs::path &path) { return fileUrl(std::string_view(toUtf8(path))); }

std::string writeFailedMessage(const fs::path &pageFolder) {
  return "Could not write app files to " + toUtf8(pageFolder);
}

WindowSettings windowSettings(const fs::path &userDataFolder) {
  WindowSettings settings;
  settings.parent = nullptr;
  settings.debug = false;
  settings.userDataFolder = userDataFolder;
  settings.autoFocus = true;
  settings.title = "Tallimore";
  settings.width = 1120;
  settings.height = 860;
  settings.iconResource = 1;
  settings.centre = true;
  return settings;
}

namespace {
// Destroys the view when the start-up procedure is left, whichever way. A failure of
// destroy itself is swallowed: it must not replace an exception already in flight.
class DestroyOnExit {
public:
  explicit DestroyOnExit(WebView &view) : view_(view) {}
  DestroyOnExit(const DestroyOnExit &) = delete;
  DestroyOnExit &operator=(const DestroyOnExit &) = delete;
  ~DestroyOnExit() {
    try {
      view_.destroy();
    } catch (...) {
    }
  }

private:
  WebView &view_;
};
} // namespace

void startUp(Host &host, const fs::path &base, std::string_view page) {
  const AppPaths paths = appPaths(base);
  if (!deployPage(paths, page)) {
    host.msg(writeFailedMessage(paths.pageFolder));
    return;
  }
  const WindowSettings settings = windowSettings(paths.userDataFolder);
  const std::unique_ptr<WebView> view = host.create(settings);
  if (!view) {
    host.msg(std::string(runtimeMissingMessage));
    return;
  }
  const DestroyOnExit closeView(*view);
  view->setSize(settings.width, settings.height, SizeHint::None);
  view->navigate(fileUrl(paths.pageFile));
  view->run();
}

} // namespace tallimore
