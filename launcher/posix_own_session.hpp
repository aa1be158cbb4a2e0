// The program runs in a session of its own. Started from a terminal, the launcher would
// share its process group with the engine's helper processes, and Ctrl+C, a closing
// terminal or any signal to the whole group would kill the storage process before it
// has written the last edit. So the starting process forks: the child leads a new
// session (the engine's processes join it, out of the terminal's reach) and runs the
// program; the starting process stays in the terminal's group, passes the first SIGINT,
// SIGTERM or SIGHUP on to the child alone, and ends with the child's exit status.
//
// The child runs this program again (/proc/self/exe) with TALLIMORE_OWN_SESSION set, which
// tells it that it is that child.
#pragma once

#include <vector>

namespace tallimore {

// The signals that ask the program to close (Ctrl+C, a closing terminal, a logout), less
// any the program was started with ignored (`nohup` ignores SIGHUP): those stay ignored.
// The starting process passes the first of them on, and the program closes its window on
// them as the close button does.
const std::vector<int> &closingSignals();

// Call first, before GLib or GTK start threads of their own. Returns in the child, which
// has run the program afresh (the libraries' own threads, started as they load, may hold
// a lock at the fork that would stay held in a child that carried on); the starting
// process never returns. Without a fork (none possible) it returns in place.
void continueInOwnSession();

} // namespace tallimore
