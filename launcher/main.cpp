// Tallimore: writes the calculator page to the user's app folder and shows it in a
// window of its own until the user closes it.
#include "core.hpp"
#include "host.hpp"
#include "options.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  const tallimore::CommandLine commandLine =
      tallimore::readCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (commandLine.action == tallimore::CommandLine::Action::PrintAndExit) {
    tallimore::tellUser(commandLine.text, commandLine.toStandardError);
    return commandLine.exitStatus;
  }
  try {
    tallimore::prepareProcess();
    const std::unique_ptr<tallimore::Host> host = tallimore::makePlatformHost();
    tallimore::startUp(*host, tallimore::baseFolder(), tallimore::embeddedPage(),
                       tallimore::claimProfile);
    return EXIT_SUCCESS;
  } catch (...) {
    // A host that cannot go on (no display), a failing host or an exhausted heap: the
    // catch makes sure the open window was destroyed on the way (an uncaught exception
    // need not unwind).
    return EXIT_FAILURE;
  }
}
