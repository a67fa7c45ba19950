#pragma once
// The stand-in app-server flooding notifications into a connected app-server client, with the event
// queue of the composed application's size: the client's own pipe-to-queue rate, which the client and
// bus benchmarks measure against.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/agent_runtime/client/macos_vaded_app_server_client.hpp"
#include "foundation/files/write_all.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "foundation/testing/build_paths.hpp"

namespace wayfern::bench {

inline constexpr std::int64_t clientEventCapacity = 20'000;

inline void writeToStandIn(int descriptor, std::string_view bytes) {
  if (!foundation::writeAll(descriptor, bytes)) throw std::runtime_error("cannot write to the stand-in");
}

inline void readHandshakeAnswer(int descriptor) {
  for (char byte = 0; byte != '\n';) {
    pollfd readable{descriptor, POLLIN, 0};
    if (::poll(&readable, 1, 10'000) != 1 || ::read(descriptor, &byte, 1) != 1) {
      throw std::runtime_error("no handshake answer from the stand-in");
    }
  }
}

// The stand-in, told to flood `count` notifications of `bytes` bytes once it receives "bench/go", with
// the initialize exchange done and a client connected with the composed application's limits.
class FloodSession {
 public:
  FloodSession(std::int64_t count, std::int64_t bytes)
      : events_(std::make_shared<MacOSVadedClientEventQueue>(clientEventCapacity)),
        client_(MacOSVadedAppServerClient::create(
            io_.get_executor(), wayfern::VadedJSONLCodec(134'217'728, 128, 1'048'576), events_, nullptr, 4'096)) {
    foundation::testing::writeTestFile(
        directory_.path() / "scenario.json",
        R"({"rules": [{"on": "notification", "method": "bench/go", "do": [{"op": "flood", "count": )" +
            std::to_string(count) + R"(, "bytes": )" + std::to_string(bytes) + "}]}]}");
    auto child = platform::ChildProcess::spawn(foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"),
                                               {"--scenario", (directory_.path() / "scenario.json").string()}, {});
    if (!child) throw std::runtime_error(child.error().describe());
    child_ = std::make_unique<platform::ChildProcess>(std::move(*child));
    writeToStandIn(child_->standardInput(), R"({"id":1,"method":"initialize","params":{}})"
                                      "\n");
    readHandshakeAnswer(child_->standardOutput());
    writeToStandIn(child_->standardInput(), "{\"method\":\"initialized\"}\n");
    if (!run(client_->connect(child_->standardInput(), child_->standardOutput()))) {
      throw std::runtime_error("the client did not connect");
    }
  }

  ~FloodSession() {
    run(client_->disconnect(VadedClientFailure::disconnected(VadedClientDisconnectReason::shutdown()), false));
    run(client_->waitForReaderEnd());
    client_.reset();
    child_.reset();
  }

  void startFlood() {
    if (!run(client_->writeLine("{\"method\":\"bench/go\"}\n"))) throw std::runtime_error("cannot start the flood");
  }

  // Takes `count` events as the runtime bus's event pump would: one at a time.
  void consume(std::int64_t count) {
    run([](MacOSVadedClientEventQueue& events, std::int64_t remaining) -> boost::asio::awaitable<void> {
      for (; remaining > 0; --remaining) {
        auto event = co_await events.next();
        if (!event || !*event) throw std::runtime_error("the event stream ended early");
        benchmark::DoNotOptimize(event);
      }
    }(*events_, count));
  }

  const MacOSVadedClientEventQueue& events() const { return *events_; }

 private:
  template <typename T>
  T run(boost::asio::awaitable<T> body) {
    auto future = boost::asio::co_spawn(io_, std::move(body), boost::asio::use_future);
    while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) io_.run_one();
    return future.get();
  }

  foundation::testing::TemporaryDirectory directory_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
  std::shared_ptr<MacOSVadedClientEventQueue> events_;
  std::shared_ptr<MacOSVadedAppServerClient> client_;
  std::unique_ptr<platform::ChildProcess> child_;
};

}  // namespace wayfern::bench
