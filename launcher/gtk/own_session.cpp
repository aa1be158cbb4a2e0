#include "own_session.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tallimore {
namespace {

volatile sig_atomic_t program = 0; // the child's process id, once forked

void passOn(int signal) {
  const int savedErrno = errno; // the interrupted waitpid reads it
  if (program > 0)
    kill(program, signal);
  errno = savedErrno;
}

// The starting process: waits for the program and ends the same way it did.
[[noreturn]] void standIn(pid_t child) {
  program = child;
  struct sigaction action {};
  action.sa_handler = passOn;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : closingSignals)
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

void continueInOwnSession() {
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
