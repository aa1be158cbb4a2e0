// Windows side of the launcher outside the window host: LocalAppData and the temporary
// folder read through the wide Win32 calls (the C runtime's environment is converted
// through the ANSI code page, which loses letters of many user names), folders, and the
// page written without following a reparse point (symbolic link or junction) standing
// where the page file should be. Paths are UTF-8 in the core and UTF-16 here.
#include "platform.hpp"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include <windows.h>

namespace tallimore {

const PathStyle nativePathStyle = PathStyle::Windows;

namespace {
// UTF-8 to UTF-16; empty when the text is not valid UTF-8 (no such file can then be made).
std::wstring toWide(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX))
    return {};
  const int bytes = static_cast<int>(utf8.size());
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, nullptr, 0);
  if (length <= 0)
    return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, wide.data(), length);
  return wide;
}

// UTF-16 to UTF-8; empty when the text holds a lone surrogate (no full path then).
std::string toUtf8(std::wstring_view wide) {
  if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX))
    return {};
  const int units = static_cast<int>(wide.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), units,
                                           nullptr, 0, nullptr, nullptr);
  if (length <= 0)
    return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), units, utf8.data(), length,
                        nullptr, nullptr);
  return utf8;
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

// Makes `folder` and its missing parents; failures show when the page is written.
void makeFolders(const std::string &folder) {
  for (std::size_t end = folder.find('\\'); end != std::string::npos;
       end = folder.find('\\', end + 1))
    if (end > 0 && folder[end - 1] != ':' && folder[end - 1] != '\\')
      ::CreateDirectoryW(toWide(folder.substr(0, end)).c_str(), nullptr);
  ::CreateDirectoryW(toWide(folder).c_str(), nullptr);
}
} // namespace

// The paths come from UTF-16, so they are always text the engine can take; no length
// limit of its own is known to be met by a folder that Windows itself can use.
bool engineCanUse(const AppPaths &) { return true; }

std::string baseFolder() {
  const std::string temp =
      systemText([](DWORD size, wchar_t *buffer) { return ::GetTempPathW(size, buffer); });
  return chooseWindowsBase(environmentValue(L"LocalAppData"), temp);
}

bool writePage(const AppPaths &paths, std::string_view bytes) {
  // A relative path would land in whatever folder the program was started in.
  if (!isFullPath(paths.base, PathStyle::Windows))
    return false;
  makeFolders(paths.pageFolder);

  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target; it is then
  // refused below before anything is written or truncated.
  const HANDLE handle =
      ::CreateFileW(toWide(paths.pageFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  BY_HANDLE_FILE_INFORMATION info{};
  bool ok =
      ::GetFileInformationByHandle(handle, &info) != 0 &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
      ::GetFileType(handle) == FILE_TYPE_DISK && ::SetEndOfFile(handle) != 0;
  const char *next = bytes.data();
  std::size_t left = bytes.size();
  while (ok && left > 0) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
    DWORD written = 0;
    if (::WriteFile(handle, next, chunk, &written, nullptr) == 0 || written == 0) {
      ok = false;
      break;
    }
    next += written;
    left -= written;
  }
  if (::CloseHandle(handle) == 0)
    ok = false;
  return ok;
}

} // namespace tallimore
