// The system's save dialog, for a file the page offers.
#pragma once

#include <string>

#include <windows.h>

namespace tallimore::win32 {

// Asks the user where to save a file named `name`, in a dialog owned by `owner` that
// opens in the Documents folder. The full path chosen, or empty when the user cancelled
// or the dialog could not be shown.
std::wstring chooseSavePath(HWND owner, const std::wstring &name);

} // namespace tallimore::win32
