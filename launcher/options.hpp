// The command line: the window needs nothing from it, but a program run from a terminal
// answers --help and --version as users expect, and refuses what it does not know.
#pragma once

#include <string>
#include <vector>

namespace tallimore {

struct CommandLine {
  enum class Action { Run, PrintAndExit };
  Action action = Action::Run;
  std::string text; // what to print, for PrintAndExit
  bool toStandardError = false;
  int exitStatus = 0;
};

// The arguments after the program's name.
CommandLine readCommandLine(const std::vector<std::string> &arguments);

} // namespace tallimore
