// The broker as the runtime starts it: the provider executable in broker mode, a child of the test,
// with its listener on descriptor 0 (or made by itself) and real clients over the Unix socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/broker/broker_listener.hpp"
#include "browser_provider/broker/broker_settings.hpp"
#include "browser_provider/broker/testing/broker_child.hpp"
#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/transport/broker_protocol/broker_messages.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using testing::boundSocket;
using testing::BrokerChild;
using testing::BrokerTestClient;
using testing::kBrokerNonce;
using testing::kStarterGeneration;

class BrowserConnectionBrokerProcess : public ::testing::Test {
 protected:
  foundation::testing::TemporaryDirectory root;
  std::filesystem::path directory = root.path() / "generation";
  std::string socketPath = (directory / "broker.sock").string();

  void SetUp() override { ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0); }

  std::vector<std::string> environment(bool inherited) const {
    std::vector<std::string> variables{std::string(broker_variable::socket) + "=" + socketPath,
                                       std::string(broker_variable::nonce) + "=" + std::string(kBrokerNonce)};
    if (inherited) {
      variables.push_back(std::string(broker_variable::runtimeGeneration) + "=" + std::string(kStarterGeneration));
      variables.push_back(std::string(broker_variable::listenerDescriptor) + "=0");
      variables.push_back(std::string(broker_variable::parentProcessID) + "=" + std::to_string(::getpid()));
    }
    return variables;
  }

  // The broker as the runtime starts it, once its readiness line is read.
  std::unique_ptr<BrokerChild> startInherited() {
    const int listener = boundSocket(socketPath);
    auto child = std::make_unique<BrokerChild>(environment(true), listener);
    ::close(listener);
    const auto line = child->outputLine();
    EXPECT_TRUE(line) << child->errorLine(1s).value_or("no diagnostics");
    return child;
  }
};

TEST_F(BrowserConnectionBrokerProcess, InheritedListenerPublishesReadinessAndGreets) {
  const int listener = boundSocket(socketPath);
  BrokerChild child(environment(true), listener);
  ::close(listener);
  const auto line = child.outputLine();
  ASSERT_TRUE(line) << child.errorLine(1s).value_or("no diagnostics");
  EXPECT_EQ(foundation::readJson(*line).value(),
            foundation::readJson(R"({"brokerGeneration":")" + std::string(kStarterGeneration) + R"(","kind":"broker-ready","version":1})").value());
  EXPECT_EQ(child.outputLine(300ms), std::nullopt) << "the line is written once";

  BrokerTestClient client(socketPath);
  const auto ready = client.greet("client-a");
  ASSERT_TRUE(ready);
  EXPECT_EQ(*ready, (BrokerReady{"client-a", std::string(kStarterGeneration)}));

  BrokerTestClient stranger(socketPath);
  EXPECT_EQ(stranger.greet("client-b", "wrong-nonce"), std::nullopt);
}

TEST_F(BrowserConnectionBrokerProcess, RequestsAreAnsweredInOrderOnTheirConnection) {
  auto child = startInherited();
  BrokerTestClient client(socketPath);
  ASSERT_TRUE(client.greet("client-a"));
  for (const auto* id : {"1", "2"}) {
    ASSERT_TRUE(client.send(toJSON(BrokerRequest{"client-a", id, "connections.list", {}, std::nullopt})));
    const auto frame = client.receive();
    ASSERT_TRUE(frame);
    const auto response = decodeBrokerResponse(*frame);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->requestID, id);
  }
  // A request of another client's id breaks the envelope: the connection ends without an answer.
  ASSERT_TRUE(client.send(toJSON(BrokerRequest{"client-b", "3", "connections.list", {}, std::nullopt})));
  EXPECT_EQ(client.receive(), std::nullopt);
}

TEST_F(BrowserConnectionBrokerProcess, SixtyFourClientsAndTheSixtyFifthRefused) {
  auto child = startInherited();
  std::vector<std::unique_ptr<BrokerTestClient>> clients;
  for (int i = 0; i < 64; ++i) {
    clients.push_back(std::make_unique<BrokerTestClient>(socketPath));
    ASSERT_TRUE(clients.back()->greet("client-" + std::to_string(i))) << i;
  }
  BrokerTestClient refused(socketPath);
  EXPECT_EQ(refused.greet("client-64"), std::nullopt);
  BrokerTestClient duplicate(socketPath);
  EXPECT_EQ(duplicate.greet("client-5"), std::nullopt);

  // The others are unaffected: each still answers.
  ASSERT_TRUE(clients[5]->send(toJSON(BrokerRequest{"client-5", "1", "connections.list", {}, std::nullopt})));
  EXPECT_TRUE(clients[5]->receive());

  // Once one ends, its place is free: the broker frees it when it reads the close, so try until then.
  clients[0].reset();
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  bool admitted = false;
  while (!admitted && std::chrono::steady_clock::now() < deadline) {
    BrokerTestClient next(socketPath);
    admitted = next.greet("client-0").has_value();
  }
  EXPECT_TRUE(admitted) << "the reconnecting id was admitted after its first connection ended";
}

TEST_F(BrowserConnectionBrokerProcess, TheParentsExitEndsTheBrokerAndRemovesItsFiles) {
  // The parent watched need not be the spawning process when the broker makes its own listener.
  pid_t parent = -1;
  char sleepPath[] = "/bin/sleep";
  char seconds[] = "60";
  char* sleepArguments[] = {sleepPath, seconds, nullptr};
  char* noEnvironment[] = {nullptr};
  ASSERT_EQ(::posix_spawn(&parent, sleepPath, nullptr, nullptr, sleepArguments, noEnvironment), 0);
  auto variables = environment(false);
  variables.push_back(std::string(broker_variable::parentProcessID) + "=" + std::to_string(parent));
  BrokerChild child(variables, -1);

  // No generation given: no readiness line; the socket appears once the broker listens.
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  std::optional<BrokerReady> ready;
  std::unique_ptr<BrokerTestClient> client;
  while (!ready && std::chrono::steady_clock::now() < deadline) {
    client = std::make_unique<BrokerTestClient>(socketPath);
    ready = client->greet("client-a");
  }
  ASSERT_TRUE(ready);
  EXPECT_NE(ready->brokerGeneration, kStarterGeneration);
  struct stat status{};
  ASSERT_EQ(::lstat(socketPath.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);

  ::kill(parent, SIGKILL);
  ::waitpid(parent, nullptr, 0);
  EXPECT_EQ(child.exitStatus(10s), 0);
  EXPECT_FALSE(std::filesystem::exists(socketPath));
  EXPECT_FALSE(std::filesystem::exists(directory)) << "the emptied directory is removed";
}

TEST_F(BrowserConnectionBrokerProcess, StartUpFailuresEndWithTheFailureLine) {
  const auto otherPath = (directory / "other.sock").string();
  const auto datagramAtBrokerPath = [&] {
    const int descriptor = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(foundation::bindUnixSocket(descriptor, socketPath), 0);
    return descriptor;
  };
  const auto nullDevice = [] { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); };
  const auto noListener = [] { return -1; };
  const struct {
    const char* what;
    std::function<int()> listener;  // descriptor 0 of the broker; -1 for the null device
    bool inherited;
    bool withNonce;
    std::string reason;
  } cases[] = {
      {"no nonce", noListener, false, false, "browserProgram.invalidArguments"},
      {"inherited listener bound elsewhere", [&] { return boundSocket(otherPath); }, true, true,
       "browserProgram.bridgeHandshakeInvalid"},
      {"inherited datagram socket", datagramAtBrokerPath, true, true, "browserProgram.bridgeHandshakeInvalid"},
      {"inherited descriptor no socket", nullDevice, true, true, "browserProgram.bridgeHandshakeInvalid"},
      {"directory open to others", [&] { ::chmod(directory.c_str(), 0755); return -1; }, false, true,
       "browserProgram.discoveryDirectoryInvalid"},
  };
  for (const auto& c : cases) {
    auto variables = environment(c.inherited);
    if (!c.withNonce) std::erase_if(variables, [](const std::string& v) { return v.starts_with(broker_variable::nonce); });
    const int listener = c.listener();
    BrokerChild child(variables, listener);
    if (listener >= 0) ::close(listener);
    const auto line = child.errorLine();
    ASSERT_TRUE(line) << c.what;
    const auto failure = foundation::readJson(*line);
    ASSERT_TRUE(failure) << *line;
    EXPECT_EQ(*failure->findString("code"), "browser.startupPreparationFailed") << *line;
    EXPECT_EQ(*failure->findString("reason"), c.reason) << *line;
    EXPECT_EQ(line->find(kBrokerNonce), std::string::npos) << "the nonce is never written";
    EXPECT_EQ(child.exitStatus(10s), 1) << c.what;
    EXPECT_EQ(child.outputLine(100ms), std::nullopt) << c.what;
    ::unlink(socketPath.c_str());
  }
  EXPECT_TRUE(std::filesystem::exists(otherPath)) << "an inherited listener's path is left alone";
}

}  // namespace
}  // namespace browser_provider
