// UTF-8 (the launcher's text and paths) to UTF-16 (what the wide Win32 calls take).
// Defined in platform_win32.cpp; used by the platform file and the window host alike.
#pragma once

#include <string>
#include <string_view>

namespace tallimore {

// Empty when the text is not valid UTF-8 (no such file can then be made, and every text
// the launcher shows is valid UTF-8).
std::wstring toWide(std::string_view utf8);

} // namespace tallimore
