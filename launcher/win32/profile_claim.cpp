// The profile claim on Windows: a named mutex per profile, and a message that asks the
// running program's window to show itself.
#include "core.hpp"

#include "win32/instance_key.hpp"
#include "win32/utf16.hpp"

#include <windows.h>

namespace tallimore {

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

} // namespace

ProfileClaim claimProfile(const AppPaths &paths) {
  const std::uint64_t key = win32::profileKey(toWide(paths.userDataFolder));
  const std::wstring name = win32::instanceObjectName(key);
  const ULONGLONG deadline = GetTickCount64() + windowWait;
  for (;;) {
    // Held open until the process ends, which releases the claim.
    const HANDLE claim = CreateMutexW(nullptr, FALSE, name.c_str());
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
