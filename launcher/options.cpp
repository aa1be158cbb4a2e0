/*
 * Turns the arguments into a CommandLine: either run, or print a text to a chosen stream and exit
 * with a status.
 */
#include "options.hpp"

#include "app_info.hpp"

namespace tallimore {
namespace {

// The status of a command line that could not be read, as command-line programs use it.
constexpr int usageStatus = 2;

std::string usage() {
  return std::string("Usage: tallimore [--help | --version]\n"
                     "Opens ") +
         app_info::name +
         ", which estimates a household utility bill, in a window of its own.\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n";
}

} // namespace

CommandLine readCommandLine(const std::vector<std::string> &arguments) {
  // Each pass returns, so the first argument alone decides: "--version --bad" prints the version
  // with status 0, "--bad --version" is refused with status 2.
  for (const std::string &argument : arguments) {
    if (argument == "--help" || argument == "-h")
      return {CommandLine::Action::PrintAndExit, usage(), false, 0};
    if (argument == "--version" || argument == "-V")
      return {CommandLine::Action::PrintAndExit,
              std::string(app_info::name) + " " + app_info::version + "\n", false, 0};
    return {CommandLine::Action::PrintAndExit,
            "tallimore: unrecognised argument '" + argument + "'\n" + usage(), true, usageStatus};
  }
  // Reached only with no arguments; the defaults mean Run.
  return {};
}

} // namespace tallimore
