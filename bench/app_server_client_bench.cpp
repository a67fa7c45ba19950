// End to end through the app-server client: notifications from the stand-in app-server (a real child
// process) through the pipe, the reader thread and the event queue to one consumer; and the process's
// resident memory while the queue holds its full 20,000 events and the reader waits for room.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/flood_session.hpp"
#include "bench/short_run.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace {

using namespace std::chrono_literals;
using wayfern::bench::clientEventCapacity;
using wayfern::bench::FloodSession;

// Resident memory of this process, in KiB.
long residentKiB() {
  std::istringstream status(foundation::testing::readTestFile("/proc/self/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  throw std::runtime_error("no VmRSS in /proc/self/status");
}

// Each event size is a benchmark of its own, so that `./dev bench` runs it in a fresh process: a case
// run after another would start from the heap that one left.
void residentMemoryWithTheEventQueueFull(benchmark::State& state, std::int64_t bytes) {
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
void ResidentMemoryWithTheEventQueueFullOf300ByteEvents(benchmark::State& state) {
  residentMemoryWithTheEventQueueFull(state, 300);
}
void ResidentMemoryWithTheEventQueueFullOf4KiBEvents(benchmark::State& state) {
  residentMemoryWithTheEventQueueFull(state, 4'096);
}
BENCHMARK(ResidentMemoryWithTheEventQueueFullOf300ByteEvents)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ResidentMemoryWithTheEventQueueFullOf4KiBEvents)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    ->Args({wayfern::bench::measuredOrShort(200'000, 2'000), 300})
    ->Args({wayfern::bench::measuredOrShort(20'000, 200), 4'096})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(wayfern::bench::measuredOrShort(5));

}  // namespace
