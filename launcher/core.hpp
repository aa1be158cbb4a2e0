// The platform-neutral core of the launcher: where the app's files live, the page's URL,
// the write message and the start-up procedure over the Host.
//
// Paths are byte strings: on POSIX the file system's own bytes (any byte but NUL, not
// necessarily UTF-8), on Windows UTF-8 text that the platform turns into UTF-16 at each
// system call. The core only joins, normalises and encodes them.
#pragma once

#include "host.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tallimore {

// The page document compiled into the program (generated from page/index.html at
// build time), byte for byte.
std::string_view embeddedPage();

// --- Folders -------------------------------------------------------------------------

// How a path is spelt. Posix: "/" separates, a full path starts with "/". Windows: "\" or
// "/" separate ("\" is written), a full path starts with a drive ("C:\") or is a network
// path ("\\server\share").
enum class PathStyle { Posix, Windows };

bool isFullPath(std::string_view path, PathStyle style);

// Lexically normalised: no doubled or trailing separators, "." dropped and ".." taken
// back where a folder precedes it (a root stays a root).
std::string normalisePath(std::string_view path, PathStyle style);

// The base folder on Windows: the value of LocalAppData when it holds a full path,
// otherwise the temporary folder. Both results are normalised.
std::string chooseWindowsBase(const std::optional<std::string> &localAppData,
                              std::string_view temp);

// The base folder elsewhere (XDG base directories): XDG_DATA_HOME when it holds a full
// path, else $HOME/.local/share when HOME is one, else the temporary folder. An unset
// variable is std::nullopt. Results are normalised.
std::string chooseXdgBase(const std::optional<std::string> &xdgDataHome,
                          const std::optional<std::string> &home, std::string_view temp);

inline constexpr char appFolderName[] = "Tallimore";
inline constexpr char pageFolderName[] = "app";
inline constexpr char pageFileName[] = "index.html";
inline constexpr char userDataFolderName[] = "webview";

struct AppPaths {
  std::string base;           // B
  std::string appFolder;      // B/Tallimore
  std::string pageFolder;     // B/Tallimore/app
  std::string pageFile;       // B/Tallimore/app/index.html
  std::string userDataFolder; // B/Tallimore/webview
};

AppPaths appPaths(std::string_view base, PathStyle style);

// --- URL and messages ----------------------------------------------------------------

// The file URL of a full path. Every byte outside A-Z a-z 0-9 - _ . ~ $ & + , / : ; = @
// is written as %XX (upper-case hex). A Windows path has its backslashes turned into
// slashes and gets a slash in front (C:\x -> file:///C:/x, \\srv\x -> file://///srv/x);
// in a POSIX path a backslash is an ordinary character (%5C).
std::string fileUrl(std::string_view path, PathStyle style);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool isUtf8(std::string_view text);

// "Could not write app files to " and the page folder's path, any bytes of it that are
// not UTF-8 shown as U+FFFD (the message is text).
std::string writeFailedMessage(std::string_view pageFolder);

// The settings the window is created with for a given user-data folder.
WindowSettings windowSettings(std::string_view userDataFolder);

// --- Start-up ------------------------------------------------------------------------

// The launcher's whole run with base folder `base`: write the page and make the profile
// folder (or say that the app's files cannot be written there, also when the engine
// could not use the folder), create the window (the host says why when it cannot), size
// it, navigate to the page and run it until it is closed. Once the window exists it is
// destroyed on every way out, exceptions included; exceptions from the host propagate
// after that.
void startUp(Host &host, std::string_view base, std::string_view page);

} // namespace tallimore
