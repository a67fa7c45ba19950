// stand-in-session-keeper (--parent-ends-first | --parent-stays) <program> [arguments...]
//
// A session keeper that adopts orphans (PR_SET_CHILD_SUBREAPER). It starts a parent, which starts
// <program> the way our starters do: naming itself in CORVANE_TALVO_PARENT_PID, on the keeper's standard
// streams. Before the program runs, "<parent id> <program id>" goes to standard output as a line. With
// --parent-ends-first the parent ends at once and the program runs only once it has been adopted; with
// --parent-stays the parent waits until it is killed. The keeper reaps whatever ends and, once nothing of
// its own is left, ends with the program's status (128 + the signal for one ended by a signal). Keeper and
// parent end with the process that started them.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/parent_process/expected_parent.hpp"

namespace {

[[noreturn]] void fail(std::string_view what) {
  const std::string line = "stand-in-session-keeper: " + std::string(what) + ": " + std::strerror(errno) + "\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
  std::_Exit(127);
}

// Killed when `owner` ends, and at once when it has ended already.
void endWith(pid_t owner) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail("cannot ask for the parent-death signal");
  if (::getppid() != owner) std::_Exit(127);
}

// In the program's process: the ids line, the wait for the parent's end when asked, then the program.
[[noreturn]] void runProgram(pid_t parent, bool afterParentEnds, int parentEnd, char** program) {
  const std::string ids = std::to_string(parent) + " " + std::to_string(::getpid()) + "\n";
  if (::write(STDOUT_FILENO, ids.data(), ids.size()) != static_cast<ssize_t>(ids.size())) fail("cannot write the ids");
  char byte = 0;
  // Only the parent holds the other end, so the read returns when the parent has ended.
  while (afterParentEnds && ::read(parentEnd, &byte, 1) < 0 && errno == EINTR) {
  }
  if (::setenv(std::string(platform::kParentProcessVariable).c_str(), std::to_string(parent).c_str(), 1) != 0) {
    fail("cannot name the parent");
  }
  ::execv(program[0], program);
  fail(std::string("cannot run ") + program[0]);
}

[[noreturn]] void runParent(pid_t keeper, bool endsFirst, char** program) {
  endWith(keeper);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) fail("cannot make a pipe");
  const pid_t self = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) fail("cannot start the program");
  if (child == 0) {
    ::close(ends[1]);
    runProgram(self, endsFirst, ends[0], program);
  }
  if (endsFirst) std::_Exit(0);
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (argc < 3 || (mode != "--parent-ends-first" && mode != "--parent-stays")) {
    errno = EINVAL;
    fail("usage: stand-in-session-keeper (--parent-ends-first | --parent-stays) <program> [arguments...]");
  }
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail("cannot ask for the parent-death signal");
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) fail("cannot become a subreaper");
  const pid_t keeper = ::getpid();
  const pid_t parent = ::fork();
  if (parent < 0) fail("cannot start the parent");
  if (parent == 0) runParent(keeper, mode == "--parent-ends-first", argv + 2);

  int programStatus = 127;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, 0);
    if (ended < 0 && errno == EINTR) continue;
    if (ended < 0 && errno == ECHILD) break;
    if (ended < 0) fail("cannot wait for the processes");
    // Anything else that ends here is the program, adopted once its parent had gone.
    if (ended != parent) programStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return programStatus;
}
