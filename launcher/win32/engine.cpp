#include "engine.hpp"

#include "core.hpp"
#include "win32/runtime_version.hpp"
#include "win32/utf16.hpp"

#include <string>

namespace tallimore::win32 {

namespace {

// The runtime's release channels in the updater's registry keys, in the order Microsoft's
// loader tries them: stable, beta, dev, canary. Each one's value EBWebView holds the
// installed runtime's versioned folder.
constexpr const wchar_t *runtimeClientStateKeys[] = {
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};
constexpr wchar_t runtimeFolderValue[] = L"EBWebView";
constexpr wchar_t runtimeLibrary[] = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr wchar_t loaderLibrary[] = L"WebView2Loader.dll";

bool isFile(const std::wstring &path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The folder of the running executable, with a trailing backslash; empty if unknown.
std::wstring executableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2); // truncated: try again with more room
  }
  const std::wstring::size_type slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring{} : path.substr(0, slash + 1);
}

// A function exported by the library at the full path `path`, loading it if needed.
template <typename Function> Function exportedFunction(const std::wstring &path, const char *name) {
  if (!isFullPath(toUtf8(path), PathStyle::Windows) || !isFile(path))
    return nullptr;
  const HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr)
    return nullptr;
  const FARPROC address = GetProcAddress(module, name);
  if (address == nullptr) {
    FreeLibrary(module);
    return nullptr;
  }
  return reinterpret_cast<Function>(reinterpret_cast<void *>(address));
}

// The installed runtime's folder under `hive` and the channel's key `clientState`, read
// from the 32-bit view of the registry where the updater keeps it; empty when there is
// none.
std::wstring installedRuntimeFolder(HKEY hive, const wchar_t *clientState) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, clientState, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return {};
  std::wstring folder;
  DWORD bytes = 0;
  if (RegGetValueW(key, nullptr, runtimeFolderValue, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) ==
          ERROR_SUCCESS &&
      bytes > sizeof(wchar_t)) {
    folder.resize(bytes / sizeof(wchar_t));
    if (RegGetValueW(key, nullptr, runtimeFolderValue, RRF_RT_REG_SZ, nullptr, folder.data(),
                     &bytes) == ERROR_SUCCESS)
      folder.resize(wcsnlen(folder.c_str(), folder.size()));
    else
      folder.clear();
  }
  RegCloseKey(key);
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
    folder += L'\\';
  return folder;
}

} // namespace

HRESULT
createEnvironment(const wchar_t *userDataFolder,
                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler) {
  if (const std::wstring folder = executableFolder(); !folder.empty()) {
    if (const auto create = exportedFunction<wv2::CreateEnvironmentWithOptions>(
            folder + loaderLibrary, wv2::createEnvironmentExport))
      return create(nullptr, userDataFolder, nullptr, handler);
  }
  // Channel by channel, each per machine and then per user, as the loader looks.
  for (const wchar_t *clientState : runtimeClientStateKeys) {
    for (const HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      const std::wstring folder = installedRuntimeFolder(hive, clientState);
      if (folder.empty() || !recentEnough(folder))
        continue;
      if (const auto create = exportedFunction<wv2::CreateEnvironmentInternal>(
              folder + runtimeLibrary, wv2::createEnvironmentInternalExport))
        return create(true, 0, userDataFolder, nullptr, handler);
    }
  }
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

} // namespace tallimore::win32
