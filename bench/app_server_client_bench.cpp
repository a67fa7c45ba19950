// End to end through the app-server client: notifications from the stand-in app-server (a real child
// process) through the pipe, the reader thread and the event queue to one consumer; and the process's
// resident memory while the queue holds its full 20,000 events and the reader waits for room.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/files/write_all.hpp"
#include "app/agent_runtime/client/macos_vaded_app_server_client.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace {

using namespace std::chrono_literals;
using wayfern::MacOSVadedAppServerClient;
using wayfern::MacOSVadedClientEventQueue;
using wayfern::VadedClientDisconnectReason;
using wayfern::VadedClientFailure;

constexpr std::int64_t clientEventCapacity = 20'000;

void writeAll(int descriptor, std::string_view bytes) {
  if (!foundation::writeAll(descriptor, bytes)) throw std::runtime_error("cannot write to the stand-in");
}

void readLine(int descriptor) {
  for (char byte = 0; byte != '\n';) {
    pollfd readable{descriptor, POLLIN, 0};
    if (::poll(&readable, 1, 10'000) != 1 || ::read(descriptor, &byte, 1) != 1) {
      throw std::runtime_error("no handshake answer from the stand-in");
    }
  }
}

// Resident memory of this process, in KiB.
long residentKiB() {
  std::istringstream status(foundation::testing::readTestFile("/proc/self/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  throw std::runtime_error("no VmRSS in /proc/self/status");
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
    writeAll(child_->standardInput(), R"({"id":1,"method":"initialize","params":{}})"
                                      "\n");
    readLine(child_->standardOutput());
    writeAll(child_->standardInput(), "{\"method\":\"initialized\"}\n");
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
    while (future.wait_for(0s) != std::future_status::ready) io_.run_one();
    return future.get();
  }

  foundation::testing::TemporaryDirectory directory_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
  std::shared_ptr<MacOSVadedClientEventQueue> events_;
  std::shared_ptr<MacOSVadedAppServerClient> client_;
  std::unique_ptr<platform::ChildProcess> child_;
};

// First, while the process's heap is still fresh.
void ResidentMemoryWithTheEventQueueFull(benchmark::State& state) {
  const std::int64_t bytes = state.range(0);
  for (auto _ : state) {
    const long before = residentKiB();
    FloodSession session(clientEventCapacity + 5'000, bytes);
    const long connected = residentKiB();
    session.startFlood();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // The reader waits for room once the queue holds its 20,000 events.
    while (!session.events().isProducerWaiting()) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the queue never filled");
      std::this_thread::yield();
    }
    const long full = residentKiB();
    state.counters["rss_before_kib"] = static_cast<double>(before);
    state.counters["rss_connected_kib"] = static_cast<double>(connected);
    state.counters["rss_queue_full_kib"] = static_cast<double>(full);
    state.counters["rss_growth_kib"] = static_cast<double>(full - before);
    state.counters["growth_bytes_per_event"] = static_cast<double>(full - before) * 1024.0 / clientEventCapacity;
  }
}
BENCHMARK(ResidentMemoryWithTheEventQueueFull)->Arg(300)->Arg(4'096)->Unit(benchmark::kMillisecond)->Iterations(1);

void NotificationsFromTheStandInToOneConsumer(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  const std::int64_t bytes = state.range(1);
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<FloodSession>(count, bytes);
    state.ResumeTiming();
    session->startFlood();
    session->consume(count);
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetBytesProcessed(state.iterations() * count * bytes);
}
BENCHMARK(NotificationsFromTheStandInToOneConsumer)
    ->Args({200'000, 300})
    ->Args({20'000, 4'096})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
