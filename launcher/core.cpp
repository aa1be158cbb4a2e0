#include "core.hpp"

#include "app_info.hpp"

#include <memory>
#include <vector>

namespace tallimore {

namespace {
bool isSeparator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::Windows && c == '\\');
}

char separatorOf(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// `base` and `name` with one separator between them (none after a root that ends in one).
std::string joinPath(std::string_view base, std::string_view name, PathStyle style) {
  std::string joined(base);
  if (!joined.empty() && !isSeparator(joined.back(), style))
    joined += separatorOf(style);
  joined += name;
  return joined;
}
} // namespace

bool isFullPath(std::string_view path, PathStyle style) {
  if (style == PathStyle::Posix)
    return !path.empty() && path.front() == '/';
  const bool drive =
      path.size() >= 3 && isDriveLetter(path[0]) && path[1] == ':' && isSeparator(path[2], style);
  // "\\" needs a server name after it to name anything.
  const bool network = path.size() >= 3 && isSeparator(path[0], style) &&
                       isSeparator(path[1], style) && !isSeparator(path[2], style);
  return drive || network;
}

std::string normalisePath(std::string_view path, PathStyle style) {
  const char separator = separatorOf(style);
  // The root as it will be written, and how many leading folders ".." may not take back
  // (a network path's server and share).
  std::string root;
  std::size_t fixed = 0;
  if (style == PathStyle::Windows && path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') {
    root = {path[0], ':'};
    path.remove_prefix(2);
    if (!path.empty() && isSeparator(path.front(), style))
      root += separator;
  } else if (style == PathStyle::Windows && isFullPath(path, style)) {
    root.assign(2, separator);
    fixed = 2;
  } else if (!path.empty() && isSeparator(path.front(), style)) {
    root = separator;
  }

  std::vector<std::string_view> parts;
  while (!path.empty()) {
    std::size_t end = 0;
    while (end < path.size() && !isSeparator(path[end], style))
      ++end;
    const std::string_view part = path.substr(0, end);
    path.remove_prefix(end < path.size() ? end + 1 : end);
    if (part.empty() || part == ".")
      continue;
    if (part == ".." && parts.size() > fixed && parts.back() != "..") {
      parts.pop_back();
    } else if (part == ".." && !root.empty() && parts.size() <= fixed) {
      // Above a root is the root itself.
    } else {
      parts.push_back(part);
    }
  }

  std::string normal = root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0)
      normal += separator;
    normal += parts[i];
  }
  return normal;
}

std::string chooseWindowsBase(const std::optional<std::string> &localAppData,
                              std::string_view temp) {
  if (localAppData && isFullPath(*localAppData, PathStyle::Windows))
    return normalisePath(*localAppData, PathStyle::Windows);
  return normalisePath(temp, PathStyle::Windows);
}

std::string chooseXdgBase(const std::optional<std::string> &xdgDataHome,
                          const std::optional<std::string> &home, std::string_view temp) {
  constexpr PathStyle posix = PathStyle::Posix;
  if (xdgDataHome && isFullPath(*xdgDataHome, posix))
    return normalisePath(*xdgDataHome, posix);
  if (home && isFullPath(*home, posix))
    return normalisePath(*home + "/.local/share", posix);
  return normalisePath(temp, posix);
}

AppPaths appPaths(std::string_view base, PathStyle style) {
  AppPaths paths;
  paths.base = normalisePath(base, style);
  paths.appFolder = joinPath(paths.base, appFolderName, style);
  paths.pageFolder = joinPath(paths.appFolder, pageFolderName, style);
  paths.pageFile = joinPath(paths.pageFolder, pageFileName, style);
  paths.userDataFolder = joinPath(paths.appFolder, userDataFolderName, style);
  return paths;
}

std::string fileUrl(std::string_view path, PathStyle style) {
  static constexpr char hex[] = "0123456789ABCDEF";
  static constexpr std::string_view kept = "-_.~$&+,/:;=@";
  const bool windows = style == PathStyle::Windows;
  std::string url = "file://";
  // A POSIX path brings its own leading slash; a Windows one (C:\..., \\server\share\...)
  // gets one in front, so a network path becomes file://///server/share/...
  if (windows || path.empty() || path.front() != '/')
    url += '/';
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (windows && c == '\\') {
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

namespace {
// The length of the well-formed UTF-8 sequence that starts `text`, or 0.
std::size_t utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80)
    return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the second byte's range, narrowed against overlong forms,
  unsigned char high = 0xBF; // surrogates and values past U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high)
    return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF)
      return 0;
  return length;
}
} // namespace

bool isUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0)
      return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string writeFailedMessage(std::string_view folder) {
  std::string message = "Could not write app files to ";
  while (!folder.empty()) {
    const std::size_t length = utf8SequenceLength(folder);
    if (length == 0) {
      message += "\xEF\xBF\xBD"; // U+FFFD REPLACEMENT CHARACTER
      folder.remove_prefix(1);
    } else {
      message += folder.substr(0, length);
      folder.remove_prefix(length);
    }
  }
  return message;
}

WindowSettings windowSettings(std::string_view userDataFolder) {
  WindowSettings settings;
  settings.parent = nullptr;
  settings.debug = false;
  settings.userDataFolder = userDataFolder;
  settings.autoFocus = true;
  settings.title = app_info::name;
  settings.width = 1120;
  settings.height = 860;
  // The page's single-column layout still shows the bill card's full width, charge names
  // and amounts side by side.
  settings.minWidth = 420;
  settings.minHeight = 480;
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

void startUp(Host &host, std::string_view base, std::string_view page, ProfileClaimer claim) {
  const AppPaths paths = appPaths(base, nativePathStyle);
  std::optional<std::string> folderAtFault = writePage(paths, page);
  if (!folderAtFault)
    folderAtFault = makeProfileFolder(paths);
  if (folderAtFault) {
    host.msg(writeFailedMessage(*folderAtFault));
    return;
  }
  switch (claim(paths)) {
  case ProfileClaim::Ours:
    break;
  case ProfileClaim::HandedToRunningInstance:
    return;
  case ProfileClaim::CannotBeTaken:
    host.msg(writeFailedMessage(paths.pageFolder));
    return;
  }
  const WindowSettings settings = windowSettings(paths.userDataFolder);
  const std::unique_ptr<WebView> view = host.create(settings);
  if (!view) // the host has told the user why
    return;
  const DestroyOnExit closeView(*view);
  view->setSize(settings.width, settings.height, SizeHint::None);
  view->navigate(fileUrl(paths.pageFile, nativePathStyle));
  view->run();
}

} // namespace tallimore
