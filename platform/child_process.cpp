#include "platform/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <utility>

#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/text/errno_text.hpp"
#include "platform/child_reaper.hpp"
#include "platform/exec_report.hpp"

namespace platform {
namespace {

using ChildFailureKind = ChildProcessFailure::Kind;

// Through syscall(): the C library's header of these lacks C linkage for C++ on this system.
int openPidDescriptor(pid_t processID) { return static_cast<int>(::syscall(SYS_pidfd_open, processID, 0)); }

int signalThroughPidDescriptor(int pidDescriptor, int signalNumber) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidDescriptor, signalNumber, nullptr, 0));
}

void closeDescriptor(int& descriptor) noexcept {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

struct Pipe {
  int readEnd = -1;
  int writeEnd = -1;
};

// Both ends close-on-exec: the child gets its ends through dup2, which clears the flag. A standard
// error on the null device has only the child's end.
std::expected<std::array<Pipe, 3>, ChildProcessFailure> makePipes(StandardErrorTarget standardError) {
  std::array<Pipe, 3> pipes;
  for (std::size_t i = 0; i < pipes.size(); ++i) {
    int ends[2];
    const bool nullDevice = i == 2 && standardError == StandardErrorTarget::nullDevice;
    if (nullDevice) {
      ends[0] = -1;
      ends[1] = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    if (nullDevice ? ends[1] < 0 : ::pipe2(ends, O_CLOEXEC) != 0) {
      const int error = errno;
      for (std::size_t j = 0; j < i; ++j) {
        closeDescriptor(pipes[j].readEnd);
        closeDescriptor(pipes[j].writeEnd);
      }
      return std::unexpected(ChildProcessFailure{ChildFailureKind::pipeCreationFailed, error});
    }
    pipes[i] = Pipe{ends[0], ends[1]};
  }
  return pipes;
}

std::vector<char*> nullTerminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// How the child calls exec: a path looked up now, or the executable's open descriptor.
struct ExecRequest {
  int directory;  // AT_FDCWD, or the executable's descriptor
  const char* path;
  int flags;  // 0, or AT_EMPTY_PATH
  bool ownProcessGroup;
  char* const* argv;
  char* const* environment;
  const char* workingDirectory;  // null: the parent's
};

// The child's ends of its standard input, output and error.
using ChildEnds = std::array<int, 3>;

ChildEnds childEndsOf(const std::array<Pipe, 3>& pipes) {
  return {pipes[0].readEnd, pipes[1].writeEnd, pipes[2].writeEnd};
}

// The child between fork and exec: only async-signal-safe calls, nothing allocated. It takes its
// descriptors 0, 1 and 2 from `sources`, resets every signal and execs; when something fails, the
// error number goes back through `report` and the child exits.
[[noreturn]] void runChild(const ExecRequest& request, const ChildEnds& sources, int report) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  // SIGKILL, SIGSTOP and the C library's own signals refuse; they are at their default anyway.
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) ::sigaction(signalNumber, &defaultAction, nullptr);
  int error = 0;
  if (request.ownProcessGroup && ::setpgid(0, 0) != 0) error = errno;
  for (int target = 0; target < 3 && error == 0; ++target) {
    // dup2 onto itself would leave close-on-exec set, so that case clears the flag instead.
    const int source = sources[static_cast<std::size_t>(target)];
    // close-on-exec: inherited
    const bool placed = source == target ? ::fcntl(target, F_SETFD, 0) == 0 : ::dup2(source, target) == target;
    if (!placed) error = errno;
  }
  if (error == 0 && request.workingDirectory != nullptr && ::chdir(request.workingDirectory) != 0) error = errno;
  if (error == 0) {
    sigset_t noSignals;
    ::sigemptyset(&noSignals);
    ::sigprocmask(SIG_SETMASK, &noSignals, nullptr);
    ::execveat(request.directory, request.path, request.argv, request.environment, request.flags);
    error = errno;
  }
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// Starts the child; 0, or the error number of what failed (in the child: of its exec).
int forkAndExec(pid_t& processID, const ExecutableFile& executable, std::vector<std::string> argv,
                std::vector<std::string> environment, const ChildEnds& childEnds, ProcessGroup group,
                const std::filesystem::path& workingDirectory = {}) {
  const std::vector<char*> argvPointers = nullTerminated(argv);
  const std::vector<char*> environmentPointers = nullTerminated(environment);
  const bool opened = executable.descriptor() >= 0;
  const ExecRequest request{opened ? executable.descriptor() : AT_FDCWD, opened ? "" : executable.path().c_str(),
                            opened ? AT_EMPTY_PATH : 0, group == ProcessGroup::own, argvPointers.data(),
                            environmentPointers.data(),
                            workingDirectory.empty() ? nullptr : workingDirectory.c_str()};
  // Close-on-exec: a successful exec closes the child's end, so the parent reads the end of the pipe.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  // Blocked across the fork, so no handler of ours runs in the child before it has reset them all.
  sigset_t allSignals;
  sigset_t previous;
  ::sigfillset(&allSignals);
  ::pthread_sigmask(SIG_SETMASK, &allSignals, &previous);
  const pid_t child = ::fork();
  if (child == 0) runChild(request, childEnds, report[1]);
  const int forkError = errno;
  // Also from this side, so the group exists before this function returns whichever runs first; once
  // the child has run its exec this fails harmlessly, the child having made its group already.
  if (child > 0 && group == ProcessGroup::own) ::setpgid(child, child);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    return forkError;
  }
  const int childError = readExecReport(report[0]);
  if (childError == 0) {
    processID = child;
    return 0;
  }
  // The child exits right after its report.
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return childError;
}

std::vector<std::string> argvOf(const ExecutableFile& executable, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv;
  argv.reserve(arguments.size() + 1);
  argv.push_back(executable.path().string());
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

// The child's pidfd, opened while it is ours and not yet reaped, so its process id cannot have been
// reused here; a child that cannot be known that way is killed and reaped.
std::expected<int, ChildProcessFailure> pidDescriptorOfNewChild(pid_t processID) {
  const int pidDescriptor = openPidDescriptor(processID);
  if (pidDescriptor >= 0) return pidDescriptor;
  const int error = errno;
  ::kill(processID, SIGKILL);
  ::waitpid(processID, nullptr, 0);
  return std::unexpected(ChildProcessFailure{ChildFailureKind::pidDescriptorFailed, error});
}

ChildTermination terminationFrom(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return {ChildTermination::Kind::exited, info.si_status};
  return {ChildTermination::Kind::signalled, info.si_status};
}

}  // namespace

std::string ChildProcessFailure::describe() const {
  switch (kind) {
    case ChildFailureKind::pipeCreationFailed:
      return "cannot create the pipes of a child process: " + foundation::errnoText(errorNumber);
    case ChildFailureKind::spawnFailed:
      return "cannot start a child process: " + foundation::errnoText(errorNumber);
    case ChildFailureKind::pidDescriptorFailed:
      return "cannot open a process descriptor for a child process: " + foundation::errnoText(errorNumber);
    case ChildFailureKind::waitFailed:
      return "cannot wait for a child process: " + foundation::errnoText(errorNumber);
    case ChildFailureKind::signalFailed:
      return "cannot signal a child process: " + foundation::errnoText(errorNumber);
  }
  return "child process failure";
}

std::expected<ChildProcess, ChildProcessFailure> ChildProcess::spawn(const ExecutableFile& executable,
                                                                     const std::vector<std::string>& arguments,
                                                                     const std::vector<std::string>& environment,
                                                                     ProcessGroup group,
                                                                     StandardErrorTarget standardError) {
  auto pipes = makePipes(standardError);
  if (!pipes) return std::unexpected(pipes.error());
  pid_t processID = -1;
  const int spawnError =
      forkAndExec(processID, executable, argvOf(executable, arguments), environment, childEndsOf(*pipes), group);
  // The child's ends now live in the child (or nowhere).
  closeDescriptor((*pipes)[0].readEnd);
  closeDescriptor((*pipes)[1].writeEnd);
  closeDescriptor((*pipes)[2].writeEnd);
  const auto pidDescriptor =
      spawnError != 0 ? std::unexpected(ChildProcessFailure{ChildFailureKind::spawnFailed, spawnError})
                      : pidDescriptorOfNewChild(processID);
  if (!pidDescriptor) {
    closeDescriptor((*pipes)[0].writeEnd);
    closeDescriptor((*pipes)[1].readEnd);
    closeDescriptor((*pipes)[2].readEnd);
    return std::unexpected(pidDescriptor.error());
  }
  return ChildProcess(processID, *pidDescriptor, (*pipes)[0].writeEnd, (*pipes)[1].readEnd, (*pipes)[2].readEnd);
}

std::expected<ChildProcess, ChildProcessFailure> ChildProcess::spawn(const ExecutableFile& executable,
                                                                     const std::vector<std::string>& arguments,
                                                                     const std::vector<std::string>& environment,
                                                                     const ChildStandardStreams& streams,
                                                                     ProcessGroup group,
                                                                     const std::filesystem::path& workingDirectory) {
  pid_t processID = -1;
  const int spawnError = forkAndExec(processID, executable, argvOf(executable, arguments), environment,
                                     {streams.input, streams.output, streams.error}, group, workingDirectory);
  if (spawnError != 0) return std::unexpected(ChildProcessFailure{ChildFailureKind::spawnFailed, spawnError});
  auto pidDescriptor = pidDescriptorOfNewChild(processID);
  if (!pidDescriptor) return std::unexpected(pidDescriptor.error());
  return ChildProcess(processID, *pidDescriptor, -1, -1, -1);
}

ChildProcess::ChildProcess(pid_t processID, int pidDescriptor, int standardInput, int standardOutput, int standardError)
    : processID_(processID),
      pidDescriptor_(pidDescriptor),
      standardInput_(standardInput),
      standardOutput_(standardOutput),
      standardError_(standardError) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : processID_(other.processID_),
      pidDescriptor_(std::exchange(other.pidDescriptor_, -1)),
      standardInput_(std::exchange(other.standardInput_, -1)),
      standardOutput_(std::exchange(other.standardOutput_, -1)),
      standardError_(std::exchange(other.standardError_, -1)),
      termination_(other.termination_) {}

ChildProcess::~ChildProcess() {
  closeStandardInput();
  closeStandardOutput();
  closeStandardError();
  if (pidDescriptor_ < 0) return;
  if (termination_) {
    closeDescriptor(pidDescriptor_);
    return;
  }
  // Never waits for the end: the reaper reaps the killed child once it has ended.
  signalThroughPidDescriptor(pidDescriptor_, SIGKILL);
  ChildReaper::shared().adopt(std::exchange(pidDescriptor_, -1));
}

void ChildProcess::closeStandardInput() noexcept { closeDescriptor(standardInput_); }
void ChildProcess::closeStandardOutput() noexcept { closeDescriptor(standardOutput_); }
void ChildProcess::closeStandardError() noexcept { closeDescriptor(standardError_); }

std::expected<std::optional<ChildTermination>, ChildProcessFailure> ChildProcess::waitForExit(
    std::chrono::milliseconds timeout) {
  if (termination_) return termination_;
  if (timeout.count() > 0) foundation::assertBlockingAllowed("ChildProcess::waitForExit");
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The pidfd becomes readable when the child ends.
  for (;;) {
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{pidDescriptor_, POLLIN, 0};
    const auto milliseconds = std::clamp<std::int64_t>(remaining.count(), 0, std::numeric_limits<int>::max());
    const int ready = ::poll(&entry, 1, static_cast<int>(milliseconds));
    if (ready > 0) break;
    if (ready == 0) return std::nullopt;
    if (errno != EINTR) return std::unexpected(ChildProcessFailure{ChildFailureKind::waitFailed, errno});
  }
  siginfo_t info{};
  while (::waitid(P_PIDFD, static_cast<id_t>(pidDescriptor_), &info, WEXITED) != 0) {
    if (errno != EINTR) return std::unexpected(ChildProcessFailure{ChildFailureKind::waitFailed, errno});
  }
  termination_ = terminationFrom(info);
  return termination_;
}

std::expected<SignalDelivery, ChildProcessFailure> ChildProcess::sendSignal(int signalNumber) {
  if (signalThroughPidDescriptor(pidDescriptor_, signalNumber) == 0) return SignalDelivery::delivered;
  if (errno == ESRCH) return SignalDelivery::noSuchProcess;
  return std::unexpected(ChildProcessFailure{ChildFailureKind::signalFailed, errno});
}

}  // namespace platform
