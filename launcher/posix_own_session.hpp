// The program runs in a session of its own. Started from a terminal, the launcher would
// share its process group with the engine's helper processes, and Ctrl+C, a closing
// terminal or any signal to the whole group would kill the storage process before it
// has written the last edit. So the starting process forks: the child leads a new
// session (the engine's processes join it, out of the terminal's reach) and runs the
// program; the starting process stays in the terminal's group, passes the first SIGINT,
// SIGTERM or SIGHUP on to the child alone, and ends with the child's exit status.
#pragma once

#include <vector>

namespace tallimore {

// The signals that ask the program to close (Ctrl+C, a closing terminal, a logout), less
// any the program was started with ignored (`nohup` ignores SIGHUP): those stay ignored.
// The starting process passes the first of them on, and the program closes its window on
// them as the close button does.
const std::vector<int> &closingSignals();

// Call first, while the process has a single thread. Returns in the child; the starting
// process never returns. Without a fork (none possible) it returns in place.
void continueInOwnSession();

} // namespace tallimore
