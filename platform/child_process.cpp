#include "platform/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <utility>

#include "foundation/text/errno_text.hpp"
#include "platform/child_reaper.hpp"

namespace platform {
namespace {

using Kind = ChildProcessFailure::Kind;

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

// Both ends close-on-exec: the child gets its ends through the spawn's dup2, which clears the flag.
std::expected<std::array<Pipe, 3>, ChildProcessFailure> makePipes() {
  std::array<Pipe, 3> pipes;
  for (std::size_t i = 0; i < pipes.size(); ++i) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      const int error = errno;
      for (std::size_t j = 0; j < i; ++j) {
        closeDescriptor(pipes[j].readEnd);
        closeDescriptor(pipes[j].writeEnd);
      }
      return std::unexpected(ChildProcessFailure{Kind::pipeCreationFailed, error});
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

// Spawns with the child's descriptors 0, 1 and 2 taken from the pipes, and every signal reset.
int spawnWithPipes(pid_t& processID, const std::filesystem::path& executable, std::vector<std::string> argv,
                   std::vector<std::string> environment, const std::array<Pipe, 3>& pipes) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (const int error = ::posix_spawn_file_actions_init(&actions); error != 0) return error;
  if (const int error = ::posix_spawnattr_init(&attributes); error != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return error;
  }
  sigset_t allSignals;
  sigset_t noSignals;
  ::sigfillset(&allSignals);
  ::sigemptyset(&noSignals);
  int error = ::posix_spawn_file_actions_adddup2(&actions, pipes[0].readEnd, STDIN_FILENO);
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(&actions, pipes[1].writeEnd, STDOUT_FILENO);
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(&actions, pipes[2].writeEnd, STDERR_FILENO);
  if (error == 0) error = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (error == 0) error = ::posix_spawnattr_setsigdefault(&attributes, &allSignals);
  if (error == 0) error = ::posix_spawnattr_setsigmask(&attributes, &noSignals);
  if (error == 0) {
    const std::vector<char*> argvPointers = nullTerminated(argv);
    const std::vector<char*> environmentPointers = nullTerminated(environment);
    error = ::posix_spawn(&processID, executable.c_str(), &actions, &attributes, argvPointers.data(),
                          environmentPointers.data());
  }
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  return error;
}

ChildTermination terminationFrom(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return {ChildTermination::Kind::exited, info.si_status};
  return {ChildTermination::Kind::signalled, info.si_status};
}

}  // namespace

std::string ChildProcessFailure::describe() const {
  switch (kind) {
    case Kind::pipeCreationFailed:
      return "cannot create the pipes of a child process: " + foundation::errnoText(errorNumber);
    case Kind::spawnFailed:
      return "cannot start a child process: " + foundation::errnoText(errorNumber);
    case Kind::pidDescriptorFailed:
      return "cannot open a process descriptor for a child process: " + foundation::errnoText(errorNumber);
    case Kind::waitFailed:
      return "cannot wait for a child process: " + foundation::errnoText(errorNumber);
    case Kind::signalFailed:
      return "cannot signal a child process: " + foundation::errnoText(errorNumber);
  }
  return "child process failure";
}

std::expected<ChildProcess, ChildProcessFailure> ChildProcess::spawn(const std::filesystem::path& executable,
                                                                     const std::vector<std::string>& arguments,
                                                                     const std::vector<std::string>& environment) {
  auto pipes = makePipes();
  if (!pipes) return std::unexpected(pipes.error());
  std::vector<std::string> argv;
  argv.reserve(arguments.size() + 1);
  argv.push_back(executable.string());
  argv.insert(argv.end(), arguments.begin(), arguments.end());

  pid_t processID = -1;
  const int spawnError = spawnWithPipes(processID, executable, std::move(argv), environment, *pipes);
  // The child's ends now live in the child (or nowhere).
  closeDescriptor((*pipes)[0].readEnd);
  closeDescriptor((*pipes)[1].writeEnd);
  closeDescriptor((*pipes)[2].writeEnd);
  if (spawnError != 0) {
    closeDescriptor((*pipes)[0].writeEnd);
    closeDescriptor((*pipes)[1].readEnd);
    closeDescriptor((*pipes)[2].readEnd);
    return std::unexpected(ChildProcessFailure{Kind::spawnFailed, spawnError});
  }
  // The child is ours and not yet reaped, so its process id cannot have been reused here.
  const int pidDescriptor = openPidDescriptor(processID);
  if (pidDescriptor < 0) {
    const int error = errno;
    ::kill(processID, SIGKILL);
    ::waitpid(processID, nullptr, 0);
    closeDescriptor((*pipes)[0].writeEnd);
    closeDescriptor((*pipes)[1].readEnd);
    closeDescriptor((*pipes)[2].readEnd);
    return std::unexpected(ChildProcessFailure{Kind::pidDescriptorFailed, error});
  }
  return ChildProcess(processID, pidDescriptor, (*pipes)[0].writeEnd, (*pipes)[1].readEnd, (*pipes)[2].readEnd);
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
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The pidfd becomes readable when the child ends.
  for (;;) {
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{pidDescriptor_, POLLIN, 0};
    const auto milliseconds = std::clamp<std::int64_t>(remaining.count(), 0, std::numeric_limits<int>::max());
    const int ready = ::poll(&entry, 1, static_cast<int>(milliseconds));
    if (ready > 0) break;
    if (ready == 0) return std::nullopt;
    if (errno != EINTR) return std::unexpected(ChildProcessFailure{Kind::waitFailed, errno});
  }
  siginfo_t info{};
  while (::waitid(P_PIDFD, static_cast<id_t>(pidDescriptor_), &info, WEXITED) != 0) {
    if (errno != EINTR) return std::unexpected(ChildProcessFailure{Kind::waitFailed, errno});
  }
  termination_ = terminationFrom(info);
  return termination_;
}

std::expected<SignalDelivery, ChildProcessFailure> ChildProcess::sendSignal(int signalNumber) {
  if (signalThroughPidDescriptor(pidDescriptor_, signalNumber) == 0) return SignalDelivery::delivered;
  if (errno == ESRCH) return SignalDelivery::noSuchProcess;
  return std::unexpected(ChildProcessFailure{Kind::signalFailed, errno});
}

}  // namespace platform
