#include "engine.hpp"

#include "core.hpp"
#include "win32/runtime_overrides.hpp"
#include "win32/runtime_version.hpp"
#include "win32/utf16.hpp"

#include <string>
#include <vector>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

// Builds for the tests set this to load the stand-in engine, which carries no signature,
// from beside the executable.
#ifndef TALLIMORE_UNSIGNED_LOADER
#define TALLIMORE_UNSIGNED_LOADER 0
#endif

namespace tallimore::win32 {

namespace {

// The runtime's release channels in the updater's registry keys, most stable first (as
// Channel numbers them). Each one's value EBWebView holds the installed runtime's
// versioned folder.
constexpr const wchar_t *runtimeClientStateKeys[] = {
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};
constexpr wchar_t runtimeFolderValue[] = L"EBWebView";
constexpr wchar_t runtimeLibrary[] = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr wchar_t loaderLibrary[] = L"WebView2Loader.dll";

// The runtime kinds CreateWebViewEnvironmentWithOptionsInternal takes.
constexpr int installedRuntime = 0;
constexpr int fixedRuntime = 1;

// The overrides' environment variables and policy keys.
struct Override {
  const wchar_t *environmentVariable;
  const wchar_t *policyKey;
};
constexpr Override browserExecutableFolder{
    L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
    L"Software\\Policies\\Microsoft\\Edge\\WebView2\\BrowserExecutableFolder"};
constexpr Override releaseChannels{
    L"WEBVIEW2_RELEASE_CHANNELS",
    L"Software\\Policies\\Microsoft\\Edge\\WebView2\\ReleaseChannels"};
constexpr Override channelSearchKind{
    L"WEBVIEW2_CHANNEL_SEARCH_KIND",
    L"Software\\Policies\\Microsoft\\Edge\\WebView2\\ChannelSearchKind"};

bool isFile(const std::wstring &path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The running executable's full path; empty if unknown.
std::wstring executablePath() {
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
  return path;
}

// Where the file name starts in `path`; npos if there is no folder before it.
std::wstring::size_type fileNameStart(const std::wstring &path) {
  const std::wstring::size_type slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? slash : slash + 1;
}

// Where a library's own imports are looked for: its own folder and System32, never the
// executable's folder (a Downloads folder, where any page may drop a file), the current
// folder or PATH.
constexpr DWORD librarySearch = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

// A function of the Windows library `library`, loaded from System32 alone; null if there
// is none. The signature checks' libraries are loaded so, not imported, which would have
// them looked for beside the executable first.
template <typename Function> Function systemFunction(const wchar_t *library, const char *name) {
  const HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr)
    return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

// The functions of wintrust.dll and crypt32.dll that check a signature.
struct SignatureCalls {
  decltype(&::WinVerifyTrust) verify =
      systemFunction<decltype(&::WinVerifyTrust)>(L"wintrust.dll", "WinVerifyTrust");
  decltype(&::CryptQueryObject) queryObject =
      systemFunction<decltype(&::CryptQueryObject)>(L"crypt32.dll", "CryptQueryObject");
  decltype(&::CryptMsgGetParam) messageParameter =
      systemFunction<decltype(&::CryptMsgGetParam)>(L"crypt32.dll", "CryptMsgGetParam");
  decltype(&::CryptMsgClose) closeMessage =
      systemFunction<decltype(&::CryptMsgClose)>(L"crypt32.dll", "CryptMsgClose");
  decltype(&::CertFindCertificateInStore) findCertificate =
      systemFunction<decltype(&::CertFindCertificateInStore)>(L"crypt32.dll",
                                                              "CertFindCertificateInStore");
  decltype(&::CertGetNameStringW) certificateName =
      systemFunction<decltype(&::CertGetNameStringW)>(L"crypt32.dll", "CertGetNameStringW");
  decltype(&::CertFreeCertificateContext) freeCertificate =
      systemFunction<decltype(&::CertFreeCertificateContext)>(L"crypt32.dll",
                                                              "CertFreeCertificateContext");
  decltype(&::CertCloseStore) closeStore =
      systemFunction<decltype(&::CertCloseStore)>(L"crypt32.dll", "CertCloseStore");

  bool complete() const {
    return verify && queryObject && messageParameter && closeMessage && findCertificate &&
           certificateName && freeCertificate && closeStore;
  }
};

// Whether the file open as `file` at `path` has a valid Authenticode signature, checked
// without asking the user or the network (revocation is not looked up).
bool validlySigned(const SignatureCalls &calls, const std::wstring &path, HANDLE file) {
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = path.c_str();
  fileInfo.hFile = file;
  WINTRUST_DATA trust{};
  trust.cbStruct = sizeof trust;
  trust.dwUIChoice = WTD_UI_NONE;
  trust.fdwRevocationChecks = WTD_REVOKE_NONE;
  trust.dwUnionChoice = WTD_CHOICE_FILE;
  trust.pFile = &fileInfo;
  trust.dwStateAction = WTD_STATEACTION_VERIFY;
  trust.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const HWND noUser = static_cast<HWND>(INVALID_HANDLE_VALUE);
  const LONG verdict = calls.verify(noUser, &action, &trust);
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  calls.verify(noUser, &action, &trust);
  return verdict == ERROR_SUCCESS;
}

// The name of the signer of the file at `path` (as "Microsoft Corporation"); empty when it
// has no signature that names one.
std::wstring signerName(const SignatureCalls &calls, const std::wstring &path) {
  DWORD encoding = 0;
  HCERTSTORE store = nullptr;
  HCRYPTMSG message = nullptr;
  if (!calls.queryObject(CERT_QUERY_OBJECT_FILE, path.c_str(),
                         CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED, CERT_QUERY_FORMAT_FLAG_BINARY,
                         0, &encoding, nullptr, nullptr, &store, &message, nullptr))
    return {};
  std::wstring name;
  DWORD size = 0;
  if (calls.messageParameter(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) && size > 0) {
    std::vector<unsigned char> buffer(size);
    if (calls.messageParameter(message, CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size)) {
      const auto *const signer = reinterpret_cast<const CMSG_SIGNER_INFO *>(buffer.data());
      CERT_INFO wanted{};
      wanted.Issuer = signer->Issuer;
      wanted.SerialNumber = signer->SerialNumber;
      if (const PCCERT_CONTEXT certificate =
              calls.findCertificate(store, encoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr)) {
        wchar_t text[256] = L"";
        calls.certificateName(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, text, 256);
        name = text;
        calls.freeCertificate(certificate);
      }
    }
  }
  calls.closeMessage(message);
  calls.closeStore(store, 0);
  return name;
}

// Whether the file open as `file` at `path` is signed by Microsoft, validly.
bool signedByMicrosoft(const std::wstring &path, HANDLE file) {
  const SignatureCalls calls;
  return calls.complete() && validlySigned(calls, path, file) &&
         signerName(calls, path) == L"Microsoft Corporation";
}

// A function exported by the library at the full path `path`, loading it if needed; with
// `mustBeMicrosofts`, only if the file is signed by Microsoft, and then the file is held
// open against writing, renaming and deleting from the check until it is loaded.
template <typename Function>
Function exportedFunction(const std::wstring &path, const char *name,
                          bool mustBeMicrosofts = false) {
  if (!isFullPath(toUtf8(path), PathStyle::Windows) || !isFile(path))
    return nullptr;
  HMODULE module = nullptr;
  if (!mustBeMicrosofts) {
    module = LoadLibraryExW(path.c_str(), nullptr, librarySearch);
  } else if (const HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
             held != INVALID_HANDLE_VALUE) {
    if (signedByMicrosoft(path, held))
      module = LoadLibraryExW(path.c_str(), nullptr, librarySearch);
    CloseHandle(held);
  }
  if (module == nullptr)
    return nullptr;
  const FARPROC address = GetProcAddress(module, name);
  if (address == nullptr) {
    FreeLibrary(module);
    return nullptr;
  }
  return reinterpret_cast<Function>(reinterpret_cast<void *>(address));
}

// The text of the value `name` of `subkey` under `hive`, read from the 32-bit view of the
// registry, where the updater and the policies are read by the loader; empty when there is
// none.
std::wstring registryText(HKEY hive, const wchar_t *subkey, const wchar_t *name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, subkey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return {};
  std::wstring text;
  DWORD bytes = 0;
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) == ERROR_SUCCESS &&
      bytes > sizeof(wchar_t)) {
    text.resize(bytes / sizeof(wchar_t));
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) ==
        ERROR_SUCCESS)
      text.resize(wcsnlen(text.c_str(), text.size()));
    else
      text.clear();
  }
  RegCloseKey(key);
  return text;
}

std::wstring environmentText(const wchar_t *name) {
  std::wstring text(64, L'\0');
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableW(name, text.data(), static_cast<DWORD>(text.size()));
    if (length < text.size()) {
      text.resize(length); // 0: unset or empty
      return text;
    }
    text.resize(length); // the room it needs, with its terminator
  }
}

// The value of the override `setting` that counts for the executable named `exeName`.
std::wstring overrideValue(const Override &setting, const std::wstring &exeName) {
  const auto policy = [&](HKEY hive, const wchar_t *name) {
    return registryText(hive, setting.policyKey, name);
  };
  return chosenOverride(
      {environmentText(setting.environmentVariable), policy(HKEY_LOCAL_MACHINE, exeName.c_str()),
       policy(HKEY_LOCAL_MACHINE, L"*"), policy(HKEY_CURRENT_USER, exeName.c_str()),
       policy(HKEY_CURRENT_USER, L"*")});
}

std::wstring withTrailingSlash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
    folder += L'\\';
  return folder;
}

// Calls the runtime library under `folder` (a runtime's versioned or fixed folder, ending
// in a slash); false when there is no runtime library to call there.
bool startRuntime(const std::wstring &folder, int kind, const wchar_t *userDataFolder,
                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler,
                  HRESULT &result) {
  const auto create = exportedFunction<wv2::CreateEnvironmentInternal>(
      folder + runtimeLibrary, wv2::createEnvironmentInternalExport);
  if (create == nullptr)
    return false;
  result = create(true, kind, userDataFolder, nullptr, handler);
  return true;
}

} // namespace

HRESULT
createEnvironment(const wchar_t *userDataFolder,
                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler) {
  const std::wstring exe = executablePath();
  const std::wstring::size_type nameStart = fileNameStart(exe);
  if (nameStart == std::wstring::npos)
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  const std::wstring folder = exe.substr(0, nameStart);
  const std::wstring exeName = exe.substr(nameStart);
  // A loader beside the executable is used only when it is Microsoft's: a program run
  // from the Downloads folder must not run a file of that name that a page put there.
  if (const auto create = exportedFunction<wv2::CreateEnvironmentWithOptions>(
          folder + loaderLibrary, wv2::createEnvironmentExport, !TALLIMORE_UNSIGNED_LOADER))
    return create(nullptr, userDataFolder, nullptr, handler);

  HRESULT result = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // A fixed runtime folder, full or relative to the executable's, is the only one tried.
  if (std::wstring fixed = overrideValue(browserExecutableFolder, exeName); !fixed.empty()) {
    if (!isFullPath(toUtf8(fixed), PathStyle::Windows))
      fixed = folder + fixed;
    startRuntime(withTrailingSlash(fixed), fixedRuntime, userDataFolder, handler, result);
    return result;
  }
  // Channel by channel, each per machine and then per user, as the loader looks.
  for (const Channel channel : channelSearchOrder(overrideValue(releaseChannels, exeName),
                                                  overrideValue(channelSearchKind, exeName))) {
    for (const HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      const std::wstring runtime = withTrailingSlash(registryText(
          hive, runtimeClientStateKeys[static_cast<int>(channel)], runtimeFolderValue));
      if (!runtime.empty() && recentEnough(runtime) &&
          startRuntime(runtime, installedRuntime, userDataFolder, handler, result))
        return result;
    }
  }
  return result;
}

} // namespace tallimore::win32
