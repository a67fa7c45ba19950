#include "platform/desktop/testing/keeper/process_tree.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/exec_report.hpp"

namespace platform::testing {
namespace {

std::vector<char*> nullTerminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

sigset_t childSignal() {
  sigset_t signals;
  ::sigemptyset(&signals);
  ::sigaddset(&signals, SIGCHLD);
  return signals;
}

// The child between fork and exec: async-signal-safe calls only. Reports the error number of what
// failed through `report` and exits.
[[noreturn]] void runChild(pid_t keeper, char* const* argv, char* const* environment, const int (&sources)[3],
                           int report) {
  int error = 0;
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) error = errno;
  // The keeper ended before the child could ask to end with it.
  if (error == 0 && ::getppid() != keeper) ::_exit(127);
  for (int target = 0; target < 3 && error == 0; ++target) {
    // dup2 onto itself would leave close-on-exec as it is, so that case clears the flag instead.
    const bool placed = sources[target] == target ? ::fcntl(target, F_SETFD, 0) == 0
                                                  : ::dup2(sources[target], target) == target;
    if (!placed) error = errno;
  }
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  // The keeper ignores SIGPIPE, and an ignored signal stays ignored across exec.
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) ::sigaction(signalNumber, &defaultAction, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (error == 0) {
    ::execve(argv[0], argv, environment);
    error = errno;
  }
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

}  // namespace

ProcessTree::ProcessTree() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const sigset_t signals = childSignal();
  ::sigprocmask(SIG_BLOCK, &signals, nullptr);
}

std::expected<pid_t, int> ProcessTree::spawn(const std::vector<std::string>& command,
                                             const std::vector<std::string>& environment, ChildStreams streams) {
  std::vector<std::string> arguments = command;
  std::vector<std::string> variables = environment;
  const auto argv = nullTerminated(arguments);
  const auto environmentPointers = nullTerminated(variables);
  const int nullDevice = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nullDevice < 0) return std::unexpected(errno);
  const int sources[3] = {streams.input >= 0 ? streams.input : nullDevice,
                          streams.output >= 0 ? streams.output : nullDevice,
                          streams.error >= 0 ? streams.error : nullDevice};
  // Close-on-exec: a successful exec closes the child's end, so the parent reads the end of the pipe.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(nullDevice);
    return std::unexpected(error);
  }
  const pid_t keeper = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) runChild(keeper, argv.data(), environmentPointers.data(), sources, report[1]);
  const int forkError = errno;
  ::close(report[1]);
  ::close(nullDevice);
  if (child < 0) {
    ::close(report[0]);
    return std::unexpected(forkError);
  }
  if (const int childError = readExecReport(report[0]); childError != 0) {
    // The child exits right after its report.
    ::waitpid(child, nullptr, 0);
    return std::unexpected(childError);
  }
  return child;
}

void ProcessTree::reapEnded() {
  int status = 0;
  for (pid_t child; (child = ::waitpid(-1, &status, WNOHANG)) > 0;) ended_[child] = status;
}

std::optional<int> ProcessTree::endedStatus(pid_t child) const {
  const auto found = ended_.find(child);
  return found == ended_.end() ? std::nullopt : std::optional<int>(found->second);
}

std::vector<pid_t> ProcessTree::children() const {
  // Orphans are made the children of whichever thread of the subreaper; this process has one.
  std::vector<pid_t> found;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    for (pid_t child = 0; list >> child;) found.push_back(child);
  }
  return found;
}

void ProcessTree::endAll(std::chrono::milliseconds grace) {
  using Clock = std::chrono::steady_clock;
  // When each child gets SIGKILL; nullopt once it has.
  std::map<pid_t, std::optional<Clock::time_point>> killAt;
  const sigset_t signals = childSignal();
  for (;;) {
    reapEnded();
    const auto alive = children();
    if (alive.empty()) {
      // Listed nowhere yet, or none left at all.
      if (::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) return;
      continue;
    }
    const auto now = Clock::now();
    auto wakeAt = now + grace;
    for (const pid_t child : alive) {
      const auto [entry, first] = killAt.try_emplace(child, now + grace);
      if (first) {
        ::kill(child, SIGTERM);
        ::kill(child, SIGCONT);
      } else if (entry->second && *entry->second <= now) {
        ::kill(child, SIGKILL);
        entry->second.reset();
      }
      if (entry->second) wakeAt = std::min(wakeAt, *entry->second);
    }
    // A child's end wakes the wait; so does an orphan's arrival, which comes with its parent's end.
    const auto wait = std::chrono::ceil<std::chrono::nanoseconds>(wakeAt - now);
    const timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000), static_cast<long>(wait.count() % 1'000'000'000)};
    ::sigtimedwait(&signals, nullptr, &timeout);
  }
}

int shellStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 1;
}

}  // namespace platform::testing
