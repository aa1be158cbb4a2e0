// The platform-neutral core of the launcher: where the app's files live, the page's URL,
// the write message and the start-up procedure over the Host; and, declared at the end,
// what it needs from a platform, which each platform's own files define.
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

// "Could not write app files to " and the path of the folder at fault, any bytes of it
// that are not UTF-8 shown as U+FFFD (the message is text).
std::string writeFailedMessage(std::string_view folder);

// The settings the window is created with for a given user-data folder.
WindowSettings windowSettings(std::string_view userDataFolder);

// --- Start-up ------------------------------------------------------------------------

enum class ProfileClaim;
// How the start-up claims the profile: claimProfile (below) in the program.
using ProfileClaimer = ProfileClaim (*)(const AppPaths &paths);

// The launcher's whole run with base folder `base`, in four steps: compute the paths,
// write the page and make the profile folder (or say that the app's files cannot be
// written, naming the folder at fault), claim the profile with `claim` (or leave it to
// the program already running on it), create the window (the host says why when it
// cannot), then size it, navigate to the page and run it until it is closed. Once the
// window exists it is destroyed on every way out, exceptions included; exceptions from
// the host propagate after that.
void startUp(Host &host, std::string_view base, std::string_view page, ProfileClaimer claim);

// --- What a platform provides ---------------------------------------------------------

// The process-wide set-up, first thing in main while the process has one thread (Linux:
// the environment and a session of its own; Windows: COM in a single-threaded apartment).
void prepareProcess();

// Says what --help, --version or an unknown argument has to say: on standard output, or on
// standard error when it reports a `mistake`. A Windows program has no console of its own:
// started with no standard handle to write to (from Explorer, through "Open with"), it
// shows the text in a message box instead, so that it never ends without a word.
void tellUser(const std::string &text, bool mistake);

// How this system spells paths.
extern const PathStyle nativePathStyle;

// The base folder B, looked up in the environment (see chooseWindowsBase and
// chooseXdgBase for the rules). On POSIX always a full path (the temporary folder at
// worst); on Windows it may be empty or relative when LocalAppData and the temporary
// folder give no full path, and writePage then refuses it.
std::string baseFolder();

// Writes `page` to paths.pageFile: the base folder is made with any missing parents,
// then the app and page folders (permission bits 755 asked); the page goes to a new file
// in the page folder (644 asked) that then replaces the page file, so a failed write
// leaves the old page as it was and a hard link is never written through. std::nullopt
// when every byte was written and the file is in place; otherwise the folder at fault,
// with nothing written: a base folder that is not a full path; a page file that is
// read-only, a link or anything but a plain file; a folder that another account owns or
// could have replaced (the platforms' files say what that takes on each).
std::optional<std::string> writePage(const AppPaths &paths, std::string_view page);

// Makes the engine's profile folder (paths.userDataFolder) private to this account, so
// that no umask or inherited rule opens the stored rates to other accounts. std::nullopt
// when done, otherwise the folder at fault.
std::optional<std::string> makeProfileFolder(const AppPaths &paths);

enum class ProfileClaim { Ours, HandedToRunningInstance, CannotBeTaken };

// Makes this process the one instance on paths.userDataFolder for as long as it runs (the
// platform holds the claim until the process exits): two engines on one profile each keep
// their own copy of the stored rates and the later writer silently wins.
// HandedToRunningInstance: another instance runs on this profile and has been asked to
// show its window (restored if minimised, brought to the front); this start then ends.
// CannotBeTaken: the guard cannot be made (an unwritable app folder); the start shows the
// write message naming the page folder.
ProfileClaim claimProfile(const AppPaths &paths);

} // namespace tallimore
