// What the user is told when the engine took the request to start and then failed, or
// stopped for good while running.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tallimore::win32 {

// The failures Microsoft lists for a user-data folder that cannot be used: access denied
// (it cannot be created), a file where it should be, a full disk.
constexpr bool blamesProfileFolder(std::uint32_t code) {
  return code == 0x80070005u || code == 0x80070050u || code == 0x80070070u;
}

// "0x" and eight upper-case hex digits.
inline std::string hexCode(std::uint32_t code) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4)
    text += digits[(code >> shift) & 0xF];
  return text;
}

// The engine's late failure `code` (an HRESULT), naming `profileFolder` where the code
// says the folder is the cause.
inline std::string engineFailedMessage(std::uint32_t code, std::string_view profileFolder) {
  std::string text = "The page view could not start";
  if (blamesProfileFolder(code)) {
    text += ": its profile folder could not be used:\n";
    text += profileFolder;
    text += '\n';
  } else {
    text += ".\n";
  }
  return text + "\nError code: " + hexCode(code);
}

// The engine stopped twice within a short time and is not restarted again.
inline constexpr char engineStoppedMessage[] =
    "The page view stopped working and could not be restarted.";

} // namespace tallimore::win32
