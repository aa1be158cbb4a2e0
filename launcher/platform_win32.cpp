// Windows side of the launcher outside the window host: COM for the window's thread,
// LocalAppData and the temporary folder read through the wide Win32 calls (the C runtime's
// environment is converted through the ANSI code page, which loses letters of many user names),
// folders, the page written to a new file that then replaces the old one, and the profile claim.
// Neither the page file nor the new file is written through a reparse point (symbolic link or
// junction); the folders above them are taken as they are. Paths are UTF-8 in the core and UTF-16
// here.
#include "app_info.hpp"
#include "core.hpp"
#include "win32/folder_rule.hpp"
#include "win32/instance_key.hpp"
#include "win32/page_replace.hpp"
#include "win32/utf16.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <objbase.h>
#include <windows.h>

#include <aclapi.h>

namespace tallimore {

const PathStyle nativePathStyle = PathStyle::Windows;

// The engine needs a single-threaded apartment on the thread that makes the window. A
// failure here makes the engine refuse to start, which the host's create() then reports.
void prepareProcess() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

// C stdio, not iostreams: those would bring most of the C++ runtime into the executable.
void tellUser(const std::string &text, bool mistake) {
  const HANDLE out = ::GetStdHandle(mistake ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE) {
    std::fputs(text.c_str(), mistake ? stderr : stdout);
    return;
  }
  ::MessageBoxW(nullptr, toWide(text).c_str(), toWide(app_info::name).c_str(),
                MB_OK | (mistake ? MB_ICONWARNING : MB_ICONINFORMATION));
}

namespace {
// A whole number in decimal; std::to_wstring would bring in the C runtime's wide
// formatted printing, about 11 KB of the executable.
std::wstring decimal(unsigned long value) {
  std::wstring digits;
  do {
    digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

// A text the system copies into a buffer. `get(size, buffer)` returns the text's length,
// or, when the buffer is too small, the size it needs (terminator included), or 0.
template <typename Get> std::string systemText(Get get) {
  std::wstring text(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = get(static_cast<DWORD>(text.size()), text.data());
    if (length < text.size()) {
      text.resize(length);
      return toUtf8(text);
    }
    text.resize(length);
  }
}

// Unset and empty are alike: no value.
std::optional<std::string> environmentValue(const wchar_t *name) {
  std::string value = systemText([name](DWORD size, wchar_t *buffer) {
    return ::GetEnvironmentVariableW(name, buffer, size);
  });
  if (value.empty())
    return std::nullopt;
  return value;
}

// Moves the new page `temporary` over `page`. Another program (an antivirus scan, an
// editor) may hold the page open for a moment: tried again for about two seconds.
bool replacePage(const std::wstring &temporary, const std::wstring &page) {
  const auto move = [&] {
    if (::MoveFileExW(temporary.c_str(), page.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
      return win32::MoveResult::Done;
    const DWORD error = ::GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                   error == ERROR_LOCK_VIOLATION
               ? win32::MoveResult::Held
               : win32::MoveResult::Failed;
  };
  return win32::moveRetrying(
      move, [] { ::Sleep(100); }, 20);
}

// Whether the plain file at `path` holds exactly `bytes`.
bool holdsExactly(const std::wstring &path, std::string_view bytes) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  std::string held(bytes.size() + 1, '\0'); // one more: a longer file is caught
  std::size_t got = 0;
  DWORD read = 0;
  while (got < held.size() &&
         ::ReadFile(file, held.data() + got,
                    static_cast<DWORD>(std::min<std::size_t>(held.size() - got, 1u << 30)), &read,
                    nullptr) != 0 &&
         read != 0)
    got += read;
  ::CloseHandle(file);
  return got == bytes.size() && std::string_view(held.data(), got) == bytes;
}

// Makes `folder` and its missing parents; failures show when the page is written.
void makeFolders(const std::string &folder) {
  for (std::size_t end = folder.find('\\'); end != std::string::npos;
       end = folder.find('\\', end + 1))
    if (end > 0 && folder[end - 1] != ':' && folder[end - 1] != '\\')
      ::CreateDirectoryW(toWide(folder.substr(0, end)).c_str(), nullptr);
  ::CreateDirectoryW(toWide(folder).c_str(), nullptr);
}
} // namespace

std::string baseFolder() {
  const std::string temp =
      systemText([](DWORD size, wchar_t *buffer) { return ::GetTempPathW(size, buffer); });
  return chooseWindowsBase(environmentValue(L"LocalAppData"), temp);
}

std::optional<std::string> writePage(const AppPaths &paths, std::string_view bytes) {
  // A relative path would land in whatever folder the program was started in.
  if (!isFullPath(paths.base, PathStyle::Windows))
    return paths.pageFolder;
  makeFolders(paths.pageFolder);
  const std::wstring page = toWide(paths.pageFile);
  // What stands there may be replaced only when it is a plain, writable file: never a
  // link, a junction, a folder or a page made read-only.
  const DWORD standing = ::GetFileAttributesW(page.c_str());
  constexpr DWORD refused =
      FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY;
  if (standing != INVALID_FILE_ATTRIBUTES && (standing & refused) != 0)
    return paths.pageFolder;

  // The page is written whole to a new file and then moved over the old one: a full disk
  // or a crash never leaves half a page, and a hard link is never written through.
  // Only a name nothing stands at is taken, and a link left there is never followed; one
  // left by an earlier run that had the same process id is stepped over.
  const std::wstring stem =
      toWide(paths.pageFolder) + L"\\.index.html-" + decimal(::GetCurrentProcessId()) + L"-";
  std::wstring temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = stem + decimal(static_cast<unsigned long>(attempt));
    handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
      return paths.pageFolder;
  }
  if (handle == INVALID_HANDLE_VALUE)
    return paths.pageFolder;
  bool ok = ::GetFileType(handle) == FILE_TYPE_DISK;
  const char *next = bytes.data();
  std::size_t left = bytes.size();
  while (ok && left > 0) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
    DWORD written = 0;
    ok = ::WriteFile(handle, next, chunk, &written, nullptr) != 0 && written != 0;
    next += written;
    left -= written;
  }
  ok = ::FlushFileBuffers(handle) != 0 && ok;
  ok = ::CloseHandle(handle) != 0 && ok;
  if (ok && replacePage(temporary, page))
    return std::nullopt;
  ::DeleteFileW(temporary.c_str());
  // Still held by another program: a page that already is the one to write will do.
  if (ok && holdsExactly(page, bytes))
    return std::nullopt;
  return paths.pageFolder;
}

namespace {
// The token's information of class `which`; empty when it cannot be read.
std::vector<unsigned char> tokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS which) {
  DWORD size = 0;
  ::GetTokenInformation(token, which, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !::GetTokenInformation(token, which, buffer.data(), size, &size))
    return {};
  return buffer;
}

// What this process's token says of the account it runs for.
class Account {
public:
  Account() {
    DWORD size = sizeof administrators_;
    const bool knowsGroup =
        ::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators_, &size) != 0;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
      return;
    user_ = tokenInformation(token, TokenUser);
    owner_ = tokenInformation(token, TokenOwner);
    // A member started without elevation holds the group too, for denying only.
    const std::vector<unsigned char> groups = tokenInformation(token, TokenGroups);
    if (knowsGroup && !groups.empty()) {
      const auto *const list = reinterpret_cast<const TOKEN_GROUPS *>(groups.data());
      for (DWORD i = 0; i < list->GroupCount; ++i)
        inAdministrators_ =
            inAdministrators_ ||
            (::EqualSid(list->Groups[i].Sid, administrators_) != 0 &&
             (list->Groups[i].Attributes & (SE_GROUP_ENABLED | SE_GROUP_USE_FOR_DENY_ONLY)) != 0);
    }
    ::CloseHandle(token);
  }

  // The account's own SID; null if unknown.
  PSID user() const {
    return user_.empty() ? nullptr : reinterpret_cast<const TOKEN_USER *>(user_.data())->User.Sid;
  }
  bool inAdministrators() const { return inAdministrators_; }

  // Who `sid` is: this account's user, or the owner its token gives what it makes (an
  // administrator's elevated programs give their files to the Administrators group); else
  // that group, or another.
  win32::Owner ownerKind(PSID sid) const {
    const PSID tokenOwner =
        owner_.empty() ? nullptr : reinterpret_cast<const TOKEN_OWNER *>(owner_.data())->Owner;
    if ((user() != nullptr && ::EqualSid(user(), sid) != 0) ||
        (tokenOwner != nullptr && ::EqualSid(tokenOwner, sid) != 0))
      return win32::Owner::ThisAccount;
    // The calls take a PSID to read, not to change.
    const PSID administrators = const_cast<unsigned char *>(administrators_);
    if (::IsValidSid(administrators) && ::EqualSid(administrators, sid) != 0)
      return win32::Owner::Administrators;
    return win32::Owner::Other;
  }

private:
  std::vector<unsigned char> user_;
  std::vector<unsigned char> owner_;
  alignas(SID) unsigned char administrators_[SECURITY_MAX_SID_SIZE] = {};
  bool inAdministrators_ = false;
};

// Who owns the file or folder open as `handle`.
win32::Owner ownerOf(HANDLE handle, const Account &account) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return win32::Owner::Other;
  const win32::Owner kind = owner != nullptr ? account.ownerKind(owner) : win32::Owner::Other;
  ::LocalFree(descriptor);
  return kind;
}

// `path` opened to read its owner; with `followLink`, what a link leads to.
HANDLE openToInspect(const std::wstring &path, bool followLink, DWORD access = READ_CONTROL) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, flags, nullptr);
}

// The full path of the file open as `handle`, without the "\?" the system puts first.
std::string finalPath(HANDLE handle) {
  std::string path = systemText([handle](DWORD size, wchar_t *buffer) {
    return ::GetFinalPathNameByHandleW(handle, buffer, size, FILE_NAME_NORMALIZED);
  });
  if (path.rfind("\\\\?\\UNC\\", 0) == 0)
    return "\\\\" + path.substr(8);
  if (path.rfind("\\\\?\\", 0) == 0)
    return path.substr(4);
  return path;
}

win32::ProfileFolderFacts profileFolderFacts(const std::string &path, const Account &account) {
  win32::ProfileFolderFacts facts;
  facts.path = path;
  facts.inAdministrators = account.inAdministrators();
  const std::wstring wide = toWide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return facts;
  facts.exists = true;
  facts.isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (const HANDLE self = openToInspect(wide, false); self != INVALID_HANDLE_VALUE) {
    facts.owner = ownerOf(self, account);
    ::CloseHandle(self);
  }
  if (!facts.isLink)
    return facts;
  if (const HANDLE target = openToInspect(wide, true); target != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION information{};
    facts.target = finalPath(target);
    facts.targetIsFolder = ::GetFileInformationByHandle(target, &information) != 0 &&
                           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.targetOwner = ownerOf(target, account);
    ::CloseHandle(target);
  }
  return facts;
}

// Makes the account the owner of the folder at `path` (what a link leads to), where the
// folder's access rules let it; left as it is otherwise.
void handBack(const std::wstring &path, const Account &account) {
  const HANDLE folder = openToInspect(path, true, WRITE_OWNER);
  if (folder == INVALID_HANDLE_VALUE)
    return;
  if (account.user() != nullptr)
    ::SetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, account.user(), nullptr,
                      nullptr, nullptr);
  ::CloseHandle(folder);
}

} // namespace

// A folder made here inherits the access rules of LocalAppData, which is the user's alone.
std::optional<std::string> makeProfileFolder(const AppPaths &paths) {
  const std::wstring folder = toWide(paths.userDataFolder);
  ::CreateDirectoryW(folder.c_str(), nullptr);
  const Account account;
  const win32::ProfileFolderFacts facts = profileFolderFacts(paths.userDataFolder, account);
  if (win32::handBackToAccount(facts))
    handBack(folder, account);
  return win32::profileFolderFault(facts);
}

// --- The profile claim: a named mutex per profile, and a message that asks the running
// program's window to show itself.
namespace {

// How long a later start waits for the running program's window, which may not exist
// yet when both were started at nearly the same time.
constexpr ULONGLONG windowWait = 10000;

struct ShowRequest {
  UINT message;
  WPARAM key;
  bool answered;
};

// Asks every window of the program's class to show itself if it holds the profile.
BOOL CALLBACK askWindow(HWND window, LPARAM param) {
  auto *const request = reinterpret_cast<ShowRequest *>(param);
  wchar_t className[64] = L"";
  GetClassNameW(window, className, 64);
  if (std::wstring_view(className) != win32::windowClassName)
    return TRUE;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // This start was just made by the user: it may hand the foreground on.
  AllowSetForegroundWindow(process);
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutW(window, request->message, request->key, 0, SMTO_ABORTIFHUNG, 5000,
                          &answer) != 0 &&
      static_cast<std::intptr_t>(answer) == win32::showWindowAnswer) {
    request->answered = true;
    return FALSE;
  }
  return TRUE;
}

bool askRunningWindow(std::uint64_t key) {
  ShowRequest request{RegisterWindowMessageW(win32::showWindowMessageName),
                      static_cast<WPARAM>(key), false};
  if (request.message == 0)
    return false;
  EnumWindows(&askWindow, reinterpret_cast<LPARAM>(&request));
  return request.answered;
}

// The claim is held by a copy running with other rights (started with "Run as
// administrator"), whose guard this one may not open. Its window shows itself where
// Windows lets the request through; otherwise the user learns why this start ends.
ProfileClaim handToCopyWithOtherRights(std::uint64_t key) {
  if (!askRunningWindow(key)) {
    const std::string name = app_info::name;
    const std::string text = name +
                             " is already running with other rights (for example, started with "
                             "\"Run as administrator\"). Close that window, then start " +
                             name + " again.";
    ::MessageBoxW(nullptr, toWide(text).c_str(), toWide(name).c_str(), MB_OK | MB_ICONINFORMATION);
  }
  return ProfileClaim::HandedToRunningInstance;
}

} // namespace

ProfileClaim claimProfile(const AppPaths &paths) {
  const std::uint64_t key = win32::profileKey(toWide(paths.userDataFolder));
  const std::wstring name = win32::instanceObjectName(key);
  const ULONGLONG deadline = GetTickCount64() + windowWait;
  for (;;) {
    // Held open until the process ends, which releases the claim.
    const HANDLE claim = CreateMutexW(nullptr, FALSE, name.c_str());
    if (claim == nullptr && GetLastError() == ERROR_ACCESS_DENIED)
      return handToCopyWithOtherRights(key);
    if (claim == nullptr)
      return ProfileClaim::CannotBeTaken;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      return ProfileClaim::Ours;
    CloseHandle(claim);
    // The running program may still be making its window; without one after the wait it
    // is left alone all the same: two programs must not share the profile.
    if (askRunningWindow(key) || GetTickCount64() >= deadline)
      return ProfileClaim::HandedToRunningInstance;
    Sleep(100);
  }
}

} // namespace tallimore
