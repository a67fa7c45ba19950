#pragma once
// A child program started with an exact argument list and environment, connected to us by three pipes.
// The child is known through a pidfd: waiting polls it and signals go through it, so a child that has
// already been reaped answers "no such process" and a recycled process id is never hit.
//
// The pipe ends this side keeps are close-on-exec, so no other child inherits them. Whoever reads or
// writes a pipe on another thread must have stopped before the pipe is closed here: the descriptor
// number could otherwise be reused by an unrelated file.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/executable_file.hpp"

namespace platform {

struct ChildProcessFailure {
  enum class Kind { pipeCreationFailed, spawnFailed, pidDescriptorFailed, waitFailed, signalFailed };

  Kind kind;
  int errorNumber = 0;

  std::string describe() const;
  friend bool operator==(const ChildProcessFailure&, const ChildProcessFailure&) = default;
};

// How a child ended: its exit code, or the number of the signal that ended it.
struct ChildTermination {
  enum class Kind { exited, signalled };

  Kind kind;
  int status;

  friend bool operator==(const ChildTermination&, const ChildTermination&) = default;
};

enum class SignalDelivery { delivered, noSuchProcess };

// Whether the child stays in our process group, or leads one of its own, so that a signal to our group
// (Ctrl-C in a terminal) does not reach it and we end it in our own time.
enum class ProcessGroup { inherited, own };

// Where the child's standard error goes: a pipe we hold, or the null device for a child whose
// diagnostics nobody reads (an unread pipe would block the child once full).
enum class StandardErrorTarget { pipe, nullDevice };

// Descriptors of the caller's that the child takes as its standard input, output and error (one may
// serve several); they stay open here and remain the caller's, who should hold them close-on-exec.
struct ChildStandardStreams {
  int input;
  int output;
  int error;
};

class ChildProcess {
 public:
  // Runs `executable` with argv `executable's path, arguments...` and exactly `environment`
  // ("NAME=value" entries); an executable opened before runs through its descriptor (execveat), so
  // the file run is the file opened. The child starts with every signal at its default action and
  // none blocked, whatever this process ignores (it ignores SIGPIPE, for one). A failed exec fails
  // the spawn with its error number.
  static std::expected<ChildProcess, ChildProcessFailure> spawn(const ExecutableFile& executable,
                                                                const std::vector<std::string>& arguments,
                                                                const std::vector<std::string>& environment,
                                                                ProcessGroup group = ProcessGroup::inherited,
                                                                StandardErrorTarget standardError = StandardErrorTarget::pipe);
  // The same with the child's standard streams on the caller's descriptors: no pipe is made, so a
  // child writing a file of its own output never waits for a reader. A `workingDirectory` that is not
  // empty is the child's, entered before its exec (a failure fails the spawn); else it keeps ours.
  static std::expected<ChildProcess, ChildProcessFailure> spawn(const ExecutableFile& executable,
                                                                const std::vector<std::string>& arguments,
                                                                const std::vector<std::string>& environment,
                                                                const ChildStandardStreams& streams,
                                                                ProcessGroup group = ProcessGroup::inherited,
                                                                const std::filesystem::path& workingDirectory = {});

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child still running is killed and left to the child reaper; the remaining pipe ends are closed.
  // Never waits for the child's end.
  ~ChildProcess();

  pid_t processID() const noexcept { return processID_; }
  // Becomes readable when the child has ended; for watchers that must not block a thread. Duplicate it
  // to keep it beyond this object.
  int pidDescriptor() const noexcept { return pidDescriptor_; }

  // Our ends of the pipes; -1 once closed, and -1 for a standard error on the null device.
  int standardInput() const noexcept { return standardInput_; }
  int standardOutput() const noexcept { return standardOutput_; }
  int standardError() const noexcept { return standardError_; }
  void closeStandardInput() noexcept;
  void closeStandardOutput() noexcept;
  void closeStandardError() noexcept;

  // Waits until the child has ended or `timeout` has passed (nullopt then), and reaps it. Once reaped,
  // later calls give the same termination at once.
  std::expected<std::optional<ChildTermination>, ChildProcessFailure> waitForExit(std::chrono::milliseconds timeout);

  std::expected<SignalDelivery, ChildProcessFailure> sendSignal(int signalNumber);

 private:
  ChildProcess(pid_t processID, int pidDescriptor, int standardInput, int standardOutput, int standardError);

  pid_t processID_;
  int pidDescriptor_;
  int standardInput_;
  int standardOutput_;
  int standardError_;
  std::optional<ChildTermination> termination_;
};

}  // namespace platform
