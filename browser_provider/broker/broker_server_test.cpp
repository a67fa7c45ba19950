// The broker server in this process, so that what a client's session gives back at its end is seen at
// the host-connection seam; the clients are real sockets.
#include "browser_provider/broker/broker_server.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "browser_provider/frames/browser_program_frames.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
const BrowserConnectionBrokerTarget kServedTarget{"browser-1", "connection-1"};
constexpr auto kHelloTimeout = 300ms;

// "debugger.lease.acquire" counts a lease on the tab of "tabId" for the client; "oversized.result" answers
// with more than a frame holds; nothing else is served.
class LeaseCountingRequests final : public BrokerRequestHandling {
 public:
  std::expected<BrokerResultPayload, BrowserProgramFailure> run(const BrokerRequest& request,
                                                                BrowserConnectionBrokerClientResources& resources,
                                                                int) override {
    if (request.operation == "oversized.result") {
      return BrowserProgramJSONValue(foundation::Json(std::string(kBridgeFrameBytes, 'x')));
    }
    if (request.operation != "debugger.lease.acquire") {
      return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(request.operation));
    }
    const std::lock_guard held(resources.lock());
    if (auto added = resources.addDebuggerLease({kServedTarget, integerValue(request.arguments.at("tabId")).value()}); !added) {
      return std::unexpected(added.error());
    }
    return BrowserProgramJSONValue(foundation::Json(foundation::JsonObject{}));
  }
};

// The lease releases the sessions ask for, from their threads.
class ReleasedLeases final : public BrokerHostConnections {
 public:
  std::optional<std::size_t> removeClipboardInstallation(const BrowserConnectionBrokerTarget&, std::string_view,
                                                         std::string_view, std::int64_t) override {
    return std::nullopt;
  }
  void endDebuggerSubscription(const BrowserConnectionBrokerTarget&, std::string_view, BrokerReleaseDeadline) override {}
  void endDownloadSubscription(const BrowserConnectionBrokerTarget&, std::string_view, BrokerReleaseDeadline) override {}
  bool releaseDebuggerLease(const BrowserConnectionBrokerTarget&, std::int64_t tab, BrokerReleaseDeadline) override {
    const std::lock_guard held(lock_);
    released_.push_back(tab);
    changed_.notify_all();
    return true;
  }
  // The releases once `count` were asked for, or what there is once the wait's limit passed.
  std::vector<std::int64_t> awaited(std::size_t count) {
    std::unique_lock held(lock_);
    changed_.wait_for(held, kWaitLimit, [&] { return released_.size() >= count; });
    return released_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::int64_t> released_;
};

class ServedClient {
 public:
  explicit ServedClient(const std::string& path) : descriptor_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    // The listener appears once run() has made it.
    while (foundation::connectUnixSocket(descriptor_, path) != 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
  }
  ~ServedClient() { close(); }
  // True when the broker closed the connection within `limit` without sending anything.
  bool closedWithin(std::chrono::milliseconds limit) {
    pollfd end{descriptor_, POLLIN, 0};
    char byte = 0;
    return ::poll(&end, 1, static_cast<int>(limit.count())) == 1 && ::recv(descriptor_, &byte, 1, 0) == 0;
  }
  void close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
  }
  std::optional<BrowserProgramJSONValue> exchange(const BrowserProgramJSONValue& frame) {
    if (!writeFrame(frame, descriptor_, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes)) return std::nullopt;
    auto answer = readFrame(descriptor_, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
    if (!answer) return std::nullopt;
    return std::move(*answer);
  }
  bool greet(const std::string& clientID) { return exchange(toJSON(BrokerHello{"served-nonce", clientID})).has_value(); }
  bool acquire(const std::string& clientID, std::int64_t tab) {
    foundation::JsonObject arguments{{"tabId", foundation::Json(tab)}};
    const auto answer = exchange(toJSON(BrokerRequest{clientID, "1", "debugger.lease.acquire", arguments,
                                                      BrowserProgramJSONValue(toJSON(kServedTarget))}));
    const auto response = answer ? decodeBrokerResponse(*answer) : std::nullopt;
    return response && std::holds_alternative<BrokerResponse::Result>(response->outcome);
  }

 private:
  int descriptor_;
};

class BrokerServerSessions : public ::testing::Test {
 protected:
  foundation::testing::TemporaryDirectory root;
  std::string socketPath = (root.path() / "broker.sock").string();
  LeaseCountingRequests requests;
  ReleasedLeases connections;
  std::optional<BrowserConnectionBrokerServer> server;
  std::thread running;

  void SetUp() override {
    ASSERT_EQ(::chmod(root.path().c_str(), 0700), 0);
    BrowserConnectionBrokerSettings settings{socketPath, "served-nonce", std::nullopt, "generation", false, false};
    server.emplace(std::move(settings), requests, connections, BrokerOutputs{STDOUT_FILENO, STDERR_FILENO}, kHelloTimeout);
    running = std::thread([this] { EXPECT_TRUE(server->run()); });
  }
  void stopServer() {
    server->stop();
    running.join();
    server.reset();
  }
  void TearDown() override {
    if (server) stopServer();
    EXPECT_FALSE(std::filesystem::exists(socketPath)) << "the socket this broker made is removed";
  }
};

TEST_F(BrokerServerSessions, AClosedClientsLeasesAreReleasedAsOftenAsCounted) {
  ServedClient client(socketPath);
  ASSERT_TRUE(client.greet("client-a"));
  ASSERT_TRUE(client.acquire("client-a", 5));
  ASSERT_TRUE(client.acquire("client-a", 5));
  ASSERT_TRUE(client.acquire("client-a", 8));
  client.close();
  EXPECT_EQ(connections.awaited(3), (std::vector<std::int64_t>{5, 5, 8}));
}

TEST_F(BrokerServerSessions, AForgottenTabIsNotReleasedAgainByAnyClient) {
  ServedClient first(socketPath), second(socketPath);
  ASSERT_TRUE(first.greet("client-a"));
  ASSERT_TRUE(second.greet("client-b"));
  ASSERT_TRUE(first.acquire("client-a", 5));
  ASSERT_TRUE(second.acquire("client-b", 5));
  ASSERT_TRUE(second.acquire("client-b", 6));
  server->forgetDebuggerLease(kServedTarget, 5);
  // Releasing the server joins both sessions, so every release they made is in.
  stopServer();
  EXPECT_EQ(connections.awaited(0), std::vector<std::int64_t>{6});
}

TEST_F(BrokerServerSessions, StoppingEndsSessionsStillOpen) {
  ServedClient client(socketPath);
  ASSERT_TRUE(client.greet("client-a"));
  ASSERT_TRUE(client.acquire("client-a", 3));
  // The client stays connected: releasing the server ends its session, which gives the lease back.
  stopServer();
  EXPECT_EQ(connections.awaited(1), std::vector<std::int64_t>{3});
}

TEST_F(BrokerServerSessions, AResponseTooLargeForAFrameEndsTheConnectionAndReleasesItsLeases) {
  ServedClient client(socketPath);
  ASSERT_TRUE(client.greet("client-a"));
  ASSERT_TRUE(client.acquire("client-a", 4));
  EXPECT_EQ(client.exchange(toJSON(BrokerRequest{"client-a", "2", "oversized.result", {},
                                                 BrowserProgramJSONValue(toJSON(kServedTarget))})),
            std::nullopt);
  EXPECT_EQ(connections.awaited(1), std::vector<std::int64_t>{4});
}

TEST_F(BrokerServerSessions, AConnectionWithoutAHelloIsClosedAfterTheHelloTimeOutAndAnIdleClientIsNot) {
  ServedClient silent(socketPath);
  ServedClient idle(socketPath);
  ASSERT_TRUE(idle.greet("client-a"));
  EXPECT_TRUE(silent.closedWithin(kHelloTimeout * 10));
  EXPECT_FALSE(idle.closedWithin(kHelloTimeout * 2)) << "an admitted client may wait between requests";
  EXPECT_TRUE(idle.acquire("client-a", 1));
}

}  // namespace
}  // namespace browser_provider
