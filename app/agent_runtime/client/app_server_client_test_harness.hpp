#pragma once
// For the client's tests: the stand-in app-server started as a real child process with a scenario,
// the initialize exchange done over its pipes, and a client connected to them on an io_context that
// the test thread runs. Every wait on the child is bounded by a deadline on the real clock.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/agent_runtime/client/macos_vaded_app_server_client.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/concurrency/deadline.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/file_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace wayfern::testing {

using namespace std::chrono_literals;

// Generous: only a broken client or stand-in makes a wait run into it. Pushing 128 MiB through a pipe
// in a debug build takes more than 10 s on a loaded machine.
inline constexpr auto waitLimit = 60s;

inline constexpr std::string_view initializeRequestLine =
    R"({"id":1,"method":"initialize","params":{"capabilities":{"experimentalApi":true,)"
    R"("mcpServerDovuveFormElicitation":false,"requestAttestation":false},)"
    R"("clientInfo":{"name":"corvane-talvo","title":"Corvane Talvo","version":"1.0"}}})"
    "\n";
inline constexpr std::string_view initializedNotificationLine = "{\"method\":\"initialized\"}\n";

struct ClientLimits {
  std::int64_t queueCapacity = 20'000;
  std::int64_t maximumPendingRequestCount = 4'096;
  std::int64_t maximumLineByteCount = 134'217'728;
};

inline void writeAllOrThrow(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written <= 0) throw std::runtime_error("cannot write to the stand-in: errno " + std::to_string(errno));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// One line, read a byte at a time so that nothing after it is taken from the client's pipe.
inline std::string readHandshakeLine(int descriptor) {
  std::string line;
  for (;;) {
    pollfd readable{descriptor, POLLIN, 0};
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(waitLimit).count();
    if (::poll(&readable, 1, static_cast<int>(milliseconds)) != 1) throw std::runtime_error("no handshake answer");
    char byte = 0;
    if (::read(descriptor, &byte, 1) != 1) throw std::runtime_error("the stand-in ended during the handshake");
    if (byte == '\n') return line;
    line.push_back(byte);
  }
}

// A pipe made by the test itself, for the failures no stand-in can cause on cue.
struct TestPipe {
  TestPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    readEnd = ends[0];
    writeEnd = ends[1];
  }
  ~TestPipe() {
    closeReadEnd();
    closeWriteEnd();
  }
  void closeReadEnd() {
    if (readEnd >= 0) ::close(readEnd);
    readEnd = -1;
  }
  void closeWriteEnd() {
    if (writeEnd >= 0) ::close(writeEnd);
    writeEnd = -1;
  }
  int readEnd = -1;
  int writeEnd = -1;
};

class ClientHarness {
 public:
  explicit ClientHarness(ClientLimits limits = {})
      : events_(std::make_shared<MacOSVadedClientEventQueue>(limits.queueCapacity)),
        client_(MacOSVadedAppServerClient::create(
            io_.get_executor(), VadedJSONLCodec(limits.maximumLineByteCount, 128, 1'048'576), events_,
            [this](VadedClientFailure failure) { handlerCalls.push_back(std::move(failure)); },
            limits.maximumPendingRequestCount)) {}

  ClientHarness(const ClientHarness&) = delete;
  ClientHarness& operator=(const ClientHarness&) = delete;

  virtual ~ClientHarness() { shutDown(); }

  // The owner's order: end the connection, wait for the reader; only then may the pipes close.
  void shutDown() {
    if (!client_) return;
    run(client_->disconnect(VadedClientFailure::disconnected(VadedClientDisconnectReason::shutdown()), false));
    run(client_->waitForReaderEnd());
    client_.reset();
  }

  MacOSVadedAppServerClient& client() { return *client_; }
  MacOSVadedClientEventQueue& events() { return *events_; }
  foundation::Clock& clock() { return clock_; }

  // Runs `body` on the io_context, on this thread, until it ends.
  template <typename T>
  T run(boost::asio::awaitable<T> body) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(body));
    while (future.wait_for(0s) != std::future_status::ready) io_.run_one();
    return future.get();
  }

  // Starts `operation` now and lets the test carry on; `finish` runs the io_context until it ended. A
  // signal whose slot is given cancels it.
  template <typename T>
  std::future<T> start(boost::asio::awaitable<T> operation, boost::asio::cancellation_slot cancellation = {}) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation), cancellation);
    io_.poll();
    return future;
  }
  template <typename T>
  T finish(std::future<T>& future) {
    run(within(awaitReady(future)));
    return future.get();
  }

  // Bounded waits: running into the limit fails the test through an exception.
  template <typename T>
  boost::asio::awaitable<T> within(boost::asio::awaitable<T> operation) {
    auto result = co_await foundation::withTimeout(clock_, waitLimit, std::move(operation));
    if (!result) throw std::runtime_error("a wait ran into its limit");
    if constexpr (!std::is_void_v<T>) co_return std::move(*result);
  }
  boost::asio::awaitable<MacOSVadedClientEventQueue::NextResult> nextEvent() { return within(events_->next()); }
  boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> request(
      std::string method, VadedJSONValue params = VadedJSONValue(VadedJSONObject{}),
      std::optional<VadedRequestOriginID> originID = std::nullopt) {
    return within(client_->request(std::move(method), std::move(params), std::move(originID)));
  }

  // Yields to the io_context until `condition` holds: for state another thread reaches.
  template <typename Condition>
  boost::asio::awaitable<void> awaitState(Condition condition) {
    const auto deadline = clock_.now() + waitLimit;
    while (!condition()) {
      if (clock_.now() >= deadline) throw std::runtime_error("the awaited state never came");
      co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
    }
  }

  std::vector<VadedClientFailure> handlerCalls;

 private:
  template <typename T>
  boost::asio::awaitable<void> awaitReady(std::future<T>& future) {
    return awaitState([&future] { return future.wait_for(0s) == std::future_status::ready; });
  }

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
  foundation::SystemClock clock_;
  std::shared_ptr<MacOSVadedClientEventQueue> events_;
  std::shared_ptr<MacOSVadedAppServerClient> client_;
};

// The client connected to a stand-in app-server that follows `scenario`.
class StandInHarness : public ClientHarness {
 public:
  // `arguments` follow the scenario's on the stand-in's command line (the launch's "-c" overrides, say).
  explicit StandInHarness(std::string_view scenario, ClientLimits limits = {}, std::vector<std::string> arguments = {})
      : ClientHarness(limits), child_(startStandIn(directory_, scenario, std::move(arguments))) {
    writeAllOrThrow(child_.standardInput(), initializeRequestLine);
    const std::string answer = readHandshakeLine(child_.standardOutput());
    if (answer.find("\"id\":1") == std::string::npos || answer.find("\"result\"") == std::string::npos) {
      throw std::runtime_error("unexpected handshake answer: " + answer);
    }
    writeAllOrThrow(child_.standardInput(), initializedNotificationLine);
    auto connected = run(client().connect(child_.standardInput(), child_.standardOutput()));
    if (!connected) throw std::runtime_error("connect failed: " + connected.error().plainText());
  }

  ~StandInHarness() override { shutDown(); }

  platform::ChildProcess& child() { return child_; }
  // The stand-in directory: its scenario, records and kept user configuration.
  const std::filesystem::path& directory() const { return directory_.path(); }

  // How the stand-in ended, or nullopt while it still runs after `timeout`.
  std::optional<platform::ChildTermination> exitWithin(std::chrono::milliseconds timeout) {
    auto termination = child_.waitForExit(timeout);
    if (!termination) throw std::runtime_error(termination.error().describe());
    return *termination;
  }

  // Waits until the stand-in's log holds `text`.
  bool logged(std::string_view text) const {
    return foundation::testing::waitForFileContaining(directory_.path() / "stand-in.log", text, waitLimit);
  }

  // Every line the stand-in received after the handshake, byte for byte.
  std::string receivedAfterHandshake() const {
    const std::string received = foundation::testing::readTestFile(directory_.path() / "received.jsonl");
    const std::string handshake = std::string(initializeRequestLine) + std::string(initializedNotificationLine);
    if (received.compare(0, handshake.size(), handshake) != 0) throw std::runtime_error("handshake not recorded");
    return received.substr(handshake.size());
  }

 private:
  static platform::ChildProcess startStandIn(const foundation::testing::TemporaryDirectory& directory,
                                             std::string_view scenario, std::vector<std::string> arguments) {
    const auto scenarioPath = directory.path() / "scenario.json";
    foundation::testing::writeTestFile(scenarioPath, scenario);
    arguments.insert(arguments.begin(), {"--scenario", scenarioPath.string()});
    auto child = platform::ChildProcess::spawn(foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"), arguments, {});
    if (!child) throw std::runtime_error(child.error().describe());
    return std::move(*child);
  }

  foundation::testing::TemporaryDirectory directory_;
  platform::ChildProcess child_;
};

}  // namespace wayfern::testing
