#pragma once
// For the end-to-end tests: the stand-in started as a real child process with pipes on its standard
// input and output. Every wait is bounded by a deadline (poll), none sleeps.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/files/bounded_file_read.hpp"

namespace stand_in::testing {

using namespace std::chrono_literals;

class TestChildProcess {
 public:
  static constexpr std::chrono::milliseconds defaultTimeout = 20s;

  // Standard error goes to the null device unless captured (a captured pipe must be read).
  TestChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   bool captureStandardError = false) {
    int input[2], output[2], error[2] = {-1, -1};
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    if (captureStandardError && ::pipe2(error, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (captureStandardError) {
      ::posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    } else {
      ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    if (error[1] >= 0) ::close(error[1]);
    input_ = input[1];
    output_ = output[0];
    error_ = error[0];
    if (spawned != 0) throw std::runtime_error("posix_spawn failed: " + std::to_string(spawned));
    pidDescriptor_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidDescriptor_ < 0) throw std::runtime_error("pidfd_open failed");
  }

  TestChildProcess(const TestChildProcess&) = delete;
  TestChildProcess& operator=(const TestChildProcess&) = delete;

  ~TestChildProcess() {
    if (!status_) {
      ::kill(pid_, SIGKILL);
      waitForExit();
    }
    for (int descriptor : {input_, output_, error_, pidDescriptor_}) {
      if (descriptor >= 0) ::close(descriptor);
    }
  }

  pid_t pid() const { return pid_; }

  void write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(input_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) throw std::runtime_error("writing to the child failed");
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  void closeInput() { closeDescriptor(input_); }
  void closeOutput() { closeDescriptor(output_); }

  // The next line without its line feed; nothing at end of file or when the deadline passes.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = defaultTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      if (readMore(output_, buffer_, deadline) != ReadResult::data) return std::nullopt;
    }
  }

  // Exactly `count` bytes, or fewer at end of file or when the deadline passes.
  std::string readBytes(std::size_t count, std::chrono::milliseconds timeout = defaultTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (buffer_.size() < count && readMore(output_, buffer_, deadline) == ReadResult::data) {
    }
    std::string bytes = buffer_.substr(0, std::min(count, buffer_.size()));
    buffer_.erase(0, bytes.size());
    return bytes;
  }

  // Everything up to end of file; nothing when the deadline passes first.
  std::optional<std::string> readOutputToEnd(std::chrono::milliseconds timeout = defaultTimeout) {
    return readToEnd(output_, buffer_, timeout);
  }
  std::optional<std::string> readErrorToEnd(std::chrono::milliseconds timeout = defaultTimeout) {
    std::string collected;
    return readToEnd(error_, collected, timeout);
  }

  bool hasExited() const {
    pollfd entry{pidDescriptor_, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
  }

  // The wait status once the child has ended, or nothing when the deadline passes first.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = defaultTimeout) {
    if (status_) return status_;
    pollfd entry{pidDescriptor_, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    if (ready != 1) return std::nullopt;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = status;
    return status_;
  }

  // The exit status of a child that exited normally, -1 otherwise (or when it does not end in time).
  int exitStatus(std::chrono::milliseconds timeout = defaultTimeout) {
    const auto status = waitForExit(timeout);
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }

  // True when the signal's disposition in the child is "ignore" (from /proc).
  bool ignoresSignal(int signalNumber) const {
    const std::string status = readProcFile("/proc/" + std::to_string(pid_) + "/status");
    const auto field = status.find("SigIgn:");
    if (field == std::string::npos) throw std::runtime_error("no SigIgn in /proc status");
    const unsigned long long mask = std::stoull(status.substr(field + 7), nullptr, 16);
    return (mask >> (signalNumber - 1) & 1U) != 0;
  }

 private:
  static std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (const auto& text : strings) result.push_back(const_cast<char*>(text.c_str()));
    result.push_back(nullptr);
    return result;
  }

  static void closeDescriptor(int& descriptor) {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
  }

  enum class ReadResult { data, endOfFile, failed };

  // Appends what one read gives; fails on error or when the deadline has passed.
  static ReadResult readMore(int descriptor, std::string& buffer, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      const auto remaining =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (remaining.count() <= 0) return ReadResult::failed;
      pollfd entry{descriptor, POLLIN, 0};
      const int ready = ::poll(&entry, 1, static_cast<int>(remaining.count()) + 1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready != 1) return ReadResult::failed;
      char chunk[64 * 1024];
      const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return ReadResult::failed;
      if (count == 0) return ReadResult::endOfFile;
      buffer.append(chunk, static_cast<std::size_t>(count));
      return ReadResult::data;
    }
  }

  static std::optional<std::string> readToEnd(int descriptor, std::string& buffer, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      switch (readMore(descriptor, buffer, deadline)) {
        case ReadResult::data:
          continue;
        case ReadResult::endOfFile:
          return std::exchange(buffer, {});
        case ReadResult::failed:
          return std::nullopt;
      }
    }
  }

  static std::string readProcFile(const std::string& path) {
    auto contents = foundation::readRegularFile(path, 1 << 20);
    if (!contents) throw std::runtime_error(contents.error().describe());
    return std::move(contents->bytes);
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int error_ = -1;
  int pidDescriptor_ = -1;
  std::string buffer_;
  std::optional<int> status_;
};

}  // namespace stand_in::testing
