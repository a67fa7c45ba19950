#pragma once
// For tests: the broker as the runtime starts it (the provider executable in broker mode, a child of the
// test whose standard output and error are pipes the test reads) and a client of its socket.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "browser_provider/broker/broker_settings.hpp"
#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/transport/broker_protocol/broker_messages.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/pipe_reader.hpp"

namespace browser_provider::testing {

using namespace std::chrono_literals;
inline constexpr std::string_view kBrokerNonce = "broker-test-nonce";
inline constexpr std::string_view kStarterGeneration = "0B3A8F4E-1C2D-4E5F-8A9B-0C1D2E3F4A5B";

struct ChildPipe {
  int ends[2] = {-1, -1};
  ChildPipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
  ~ChildPipe() { closeBoth(); }
  void closeWrite() {
    if (ends[1] >= 0) ::close(ends[1]);
    ends[1] = -1;
  }
  void closeBoth() {
    closeWrite();
    if (ends[0] >= 0) ::close(ends[0]);
    ends[0] = -1;
  }
};

// A bound, not yet listening socket, as the runtime hands it over.
inline int boundSocket(const std::string& path) {
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(foundation::bindUnixSocket(descriptor, path), 0) << path;
  return descriptor;
}

using BrokerHomes = std::map<std::string, std::string, std::less<>>;

// The broker's five variables as its parent (this process) gives them, the listener on descriptor 0,
// and `homes`.
inline std::vector<std::string> brokerEnvironment(const std::string& socketPath, const BrokerHomes& homes) {
  std::vector<std::string> variables{
      std::string(broker_variable::socket) + "=" + socketPath,
      std::string(broker_variable::nonce) + "=" + std::string(kBrokerNonce),
      std::string(broker_variable::runtimeGeneration) + "=" + std::string(kStarterGeneration),
      std::string(broker_variable::listenerDescriptor) + "=0",
      std::string(broker_variable::parentProcessID) + "=" + std::to_string(::getpid())};
  for (const auto& [name, value] : homes) variables.push_back(name + "=" + value);
  return variables;
}

// The broker child: its standard output and error are pipes the test reads.
class BrokerChild {
 public:
  // `program`: the provider as built unless a test runs a copy of it (from a signed package, say).
  BrokerChild(std::vector<std::string> environment, int listener,
              std::optional<std::string> executable = std::nullopt) {
    const std::string program =
        executable.value_or(foundation::testing::buildPath("CT_BROWSER_PROGRAM_PROVIDER_FOR_BROKER"));
    std::vector<std::string> arguments{program, "--browser-connection-broker-v1"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (listener >= 0) {
      posix_spawn_file_actions_adddup2(&actions, listener, 0);
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, output_.ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errors_.ends[1], 2);
    std::vector<char*> argv, envp;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    output_.closeWrite();
    errors_.closeWrite();
  }
  ~BrokerChild() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  std::optional<std::string> outputLine(std::chrono::milliseconds timeout = 20s) {
    return output_reader_.readLine(timeout);
  }
  std::optional<std::string> errorLine(std::chrono::milliseconds timeout = 20s) {
    return error_reader_.readLine(timeout);
  }
  // The exit status, or nothing when the broker is still running after `timeout`.
  std::optional<int> exitStatus(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      // The output pipe closes when the broker ends: wait on it rather than spin.
      pollfd end{output_.ends[0], POLLIN, 0};
      ::poll(&end, 1, 10);
    }
    return status_;
  }
  pid_t processID() const { return pid_; }

 private:
  ChildPipe output_, errors_;
  foundation::testing::PipeReader output_reader_{output_.ends[0]};
  foundation::testing::PipeReader error_reader_{errors_.ends[0]};
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A client of the broker over its socket.
class BrokerTestClient {
 public:
  explicit BrokerTestClient(const std::string& path) : descriptor_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    connected_ = foundation::connectUnixSocket(descriptor_, path) == 0;
    timeval limit{10, 0};
    ::setsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~BrokerTestClient() { ::close(descriptor_); }
  BrokerTestClient(const BrokerTestClient&) = delete;

  // The ready frame answering our hello, or nothing when the broker closed the connection instead.
  std::optional<BrokerReady> greet(std::string clientID, std::string nonce = std::string(kBrokerNonce)) {
    if (!connected_ || !send(toJSON(BrokerHello{std::move(nonce), std::move(clientID)}))) return std::nullopt;
    const auto frame = receive();
    return frame ? decodeBrokerReady(*frame) : std::nullopt;
  }
  bool send(const BrowserProgramJSONValue& frame) {
    return writeFrame(frame, descriptor_, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes).has_value();
  }
  std::optional<BrowserProgramJSONValue> receive() {
    auto frame = readFrame(descriptor_, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
    if (!frame) return std::nullopt;
    return std::move(*frame);
  }

 private:
  int descriptor_;
  bool connected_ = false;
};

}  // namespace browser_provider::testing
