// Windows side of the launcher outside the window host: LocalAppData read as UTF-16 (so
// non-ASCII user names survive), folders, and the page written without following a
// reparse point (symbolic link or junction) standing where the page file should be.
#include "platform.hpp"

#include "core.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include <windows.h>

namespace tallimore {

namespace fs = std::filesystem;

namespace {
// The system's temporary folder as a full path, or an empty path when none can be found
// (the page is then not written: see writePage).
fs::path temporaryFolder() {
  std::error_code error;
  if (fs::path temp = fs::temp_directory_path(error); !error && temp.is_absolute())
    return temp;
  // The library gave an error or no full path (it also fails for a folder that does not
  // exist yet): ask the system itself. The page's folders are made with their parents.
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
  if (length > 0 && length <= MAX_PATH) {
    fs::path temp(std::wstring(buffer, length));
    if (temp.is_absolute())
      return temp;
  }
  return {};
}
} // namespace

fs::path baseFolder() {
  std::optional<fs::path> localAppData;
  if (const wchar_t *value = _wgetenv(L"LocalAppData"); value != nullptr && *value != L'\0')
    localAppData = fs::path(value);
  return chooseWindowsBase(localAppData, temporaryFolder());
}

bool writePage(const AppPaths &paths, std::string_view bytes) {
  // A relative path would land in whatever folder the program was started in.
  if (!paths.appFolder.is_absolute())
    return false;
  std::error_code error; // not examined: a failure shows up when the page is written
  fs::create_directories(paths.pageFolder, error);

  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target; it is then
  // refused below before anything is written or truncated.
  const HANDLE handle =
      ::CreateFileW(paths.pageFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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
