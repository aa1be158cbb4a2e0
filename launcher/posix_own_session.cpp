#include "posix_own_session.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tallimore {
namespace {

// Set in the child's environment: the program run again is that child.
constexpr const char *inOwnSession = "TALLIMORE_OWN_SESSION";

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

namespace {
// This process's command line, each argument as it was given.
std::vector<std::string> ownCommandLine() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find('\0', at);
    arguments.push_back(all.substr(at, end - at));
    at = end == std::string::npos ? all.size() : end + 1;
  }
  return arguments;
}
} // namespace

void continueInOwnSession() {
  closingSignals();
  if (std::getenv(inOwnSession) != nullptr) {
    unsetenv(inOwnSession); // the engine's processes need not see it
    return;
  }
  // Everything the child needs is made before the fork: until it runs the program again it
  // may call nothing that allocates or takes a lock.
  std::vector<std::string> arguments = ownCommandLine();
  std::vector<char *> argv;
  for (std::string &argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  setenv(inOwnSession, "1", 1);
  const pid_t starter = getpid();
  const pid_t child = fork();
  if (child > 0)
    standIn(child);
  if (child < 0) {
    unsetenv(inOwnSession);
    return;
  }
  setsid();
  // Whatever ends the starting process (even SIGKILL) closes the program the way the
  // close button does; the request survives the exec.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != starter)
    raise(SIGTERM);
  if (argv.size() > 1)
    execv("/proc/self/exe", argv.data());
  // Where the program cannot be run again (no /proc), the child goes on as it is.
}

} // namespace tallimore
