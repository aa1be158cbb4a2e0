// What the user is told when the engine took the request to start and then failed, or
// stopped for good while running, and which failures are worth another try.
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

// HRESULT_FROM_WIN32(ERROR_INVALID_STATE): another program runs on the profile with other
// options.
inline constexpr std::uint32_t invalidStateCode = 0x8007139Fu;

// Whether a view whose creation failed with `code` is tried once more from a new
// environment, as Microsoft advises (a runtime update may have removed the version the
// environment was made with): any failure but the one a new try would meet again.
constexpr bool retriesViewCreation(std::uint32_t code) { return code != invalidStateCode; }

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

// The page process has hung for a while: the user decides whether to reload (Yes/No).
inline constexpr char pageHangsQuestion[] =
    "The page is not responding. Reload it? Entries typed since the last start can be brought "
    "back with Restore last entries.";

} // namespace tallimore::win32
