// The platform-neutral core of the launcher: where the app's files live, writing the
// page, the page's URL, the two messages and the start-up procedure over the Host.
#pragma once

#include "host.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tallimore {

// The page document compiled into the program (generated from page/index.html at
// build time), byte for byte.
std::string_view embeddedPage();

// --- Folders -------------------------------------------------------------------------

// Lexically normalised, without doubled or trailing separators (a root stays a root).
std::filesystem::path normalisePath(const std::filesystem::path &p);

// The base folder on Windows: the value of LocalAppData when it holds an absolute path,
// otherwise the temporary folder. Both results are normalised.
std::filesystem::path chooseWindowsBase(const std::optional<std::filesystem::path> &localAppData,
                                        const std::filesystem::path &temp);

// The base folder elsewhere (XDG base directories): XDG_DATA_HOME when it holds an
// absolute path, else $HOME/.local/share when HOME is absolute, else the temporary
// folder. An unset variable is std::nullopt. Results are normalised.
std::filesystem::path chooseXdgBase(const std::optional<std::string> &xdgDataHome,
                                    const std::optional<std::string> &home,
                                    const std::filesystem::path &temp);

struct AppPaths {
  std::filesystem::path appFolder;      // B/Tallimore
  std::filesystem::path pageFolder;     // B/Tallimore/app
  std::filesystem::path pageFile;       // B/Tallimore/app/index.html
  std::filesystem::path userDataFolder; // B/Tallimore/webview
};

AppPaths appPaths(const std::filesystem::path &base);

// Creates the page folder (with its missing parents) and writes `page` into the page
// file (see writePage in platform.hpp for what is refused). False when the page file
// could not be written completely.
bool deployPage(const AppPaths &paths, std::string_view page);

// --- URL and messages ----------------------------------------------------------------

// The file URL of a full path given as UTF-8 text: backslashes become slashes, a slash
// is put in front unless the path starts with one (a POSIX path), and every byte outside
// A-Z a-z 0-9 - _ . ~ $ & + , / : ; = @ is written as %XX (upper-case hex).
std::string fileUrl(std::string_view utf8Path);
std::string fileUrl(const std::filesystem::path &path);

// A path as UTF-8 text (the native form; on Windows converted from UTF-16).
std::string toUtf8(const std::filesystem::path &path);

inline constexpr std::string_view runtimeMissingMessage =
    "This app needs the Microsoft Edge WebView2 Runtime, which is built into Windows 11 and "
    "most Windows 10 PCs.\n\nDownload it free from:\n"
    "https://developer.microsoft.com/microsoft-edge/webview2/";

// "Could not write app files to " and the page folder's path.
std::string writeFailedMessage(const std::filesystem::path &pageFolder);

// The settings the window is created with for a given user-data folder.
WindowSettings windowSettings(const std::filesystem::path &userDataFolder);

// --- Start-up ------------------------------------------------------------------------

// The launcher's whole run with base folder `base`: deploy the page, create the window
// (or say why not), size it, navigate to the page and run it until it is closed. Once
// the window exists it is destroyed on every way out, exceptions included; exceptions
// from the host propagate after that.
void startUp(Host &host, const std::filesystem::path &base, std::string_view page);

} // namespace tallimore
