// Tallimore: writes the calculator page to the user's app folder and shows it in a
// window of its own until the user closes it.
#include "core.hpp"
#include "host.hpp"

#include <cstdlib>

int main() {
  try {
    tallimore::prepareProcess();
    const std::unique_ptr<tallimore::Host> host = tallimore::makePlatformHost();
    tallimore::startUp(*host, tallimore::baseFolder(), tallimore::embeddedPage());
    return EXIT_SUCCESS;
  } catch (...) {
    // Only a failing host or an exhausted heap gets here; the catch makes sure the
    // open window was destroyed on the way (an uncaught exception need not unwind).
    return EXIT_FAILURE;
  }
}
