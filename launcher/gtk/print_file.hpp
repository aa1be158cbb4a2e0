// Where "Print to File" suggests saving the bill: the user's documents folder (the home
// folder when the desktop names none), in a file named after the bill and the day it is
// printed, rather than GTK's default "output.pdf" in whatever folder the program was
// started from.
#pragma once

#include "app_info.hpp"

#include <cstdio>
#include <string>

namespace tallimore {

// "<folder>/<app name> bill 2026-10-28.pdf" for the given local date.
inline std::string printFilePath(const std::string &folder, int year, int month, int day) {
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
  return folder + "/" + app_info::name + " bill " + date + ".pdf";
}

} // namespace tallimore
