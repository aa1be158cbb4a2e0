// UTF-8 (the launcher's text and paths) to UTF-16 (what the wide Win32 calls take), and back.
// Used by the platform file and the window host alike.
#pragma once

#include <string>
#include <string_view>

namespace tallimore {

// Empty when the text is not valid UTF-8 (no such file can then be made, and every text
// the launcher shows is valid UTF-8).
std::wstring toWide(std::string_view utf8);

// Empty when the text holds a lone surrogate (no full path then).
std::string toUtf8(std::wstring_view wide);

} // namespace tallimore
