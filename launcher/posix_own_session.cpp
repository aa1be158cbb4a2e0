#include "posix_own_session.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tallimore {
namespace {

volatile sig_atomic_t program = 0;  // the child's process id, once forked
volatile sig_atomic_t passedOn = 0; // whether a close request has gone to the child

// Only the first request is passed on: the program is closing from then on, and once it
// has stopped watching the signals near its end, another one (a second Ctrl+C) would kill
// it mid-close.
void passOn(int signal) {
  const int savedErrno = errno; // the interrupted waitpid reads it
  if (program > 0 && !passedOn) {
    passedOn = 1;
    kill(program, signal);
  }
  errno = savedErrno;
}

bool startedIgnoring(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// The starting process: waits for the program and ends the same way it did.
[[noreturn]] void standIn(pid_t child) {
  program = child;
  struct sigaction action {};
  action.sa_handler = passOn;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : closingSignals())
    sigaction(signal, &action, nullptr);
  // Wait for the end without reaping, so the process id cannot be reused while the handler
  // may still send to it; reap only once the handler has nothing to send to.
  siginfo_t ended{};
  while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0)
    if (errno != EINTR)
      _exit(EXIT_FAILURE);
  program = 0;
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR)
      _exit(EXIT_FAILURE);
  if (WIFSIGNALED(status)) {
    std::signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : EXIT_FAILURE);
}

} // namespace

const std::vector<int> &closingSignals() {
  // Read once, first thing, before any handler of ours is set.
  static const std::vector<int> watched = [] {
    std::vector<int> signals;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
      if (!startedIgnoring(signal))
        signals.push_back(signal);
    return signals;
  }();
  return watched;
}

void continueInOwnSession() {
  closingSignals();
  const pid_t starter = getpid();
  const pid_t child = fork();
  if (child < 0)
    return;
  if (child > 0)
    standIn(child);
  setsid();
  // Whatever ends the starting process (even SIGKILL) closes the program the way the
  // close button does.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != starter)
    raise(SIGTERM);
}

} // namespace tallimore
