// The runtime bus against the stand-in runtime (a real child process): notifications routed from the
// runtime's pipe to one thread's delivery channel, read in batches of 64 as the conversation page
// reads them; and the round trip of one command through the gate, the race and the client under 32
// requesters at once. The first alternates with its baseline, the client's own pipe-to-queue rate for
// the same 200,000 lines of 300 bytes, in the same process.
// And the resident memory the bus keeps for 64 open threads that took 1,000 notifications of 1 KiB,
// and after they close.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <chrono>
#include <string>
#include <vector>

#include "app/agent_runtime/bus/testing/agent_runtime_bus_route_access.hpp"
#include "bench/bus_bench_session.hpp"
#include "bench/flood_session.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/json/json_text.hpp"

namespace {

using namespace std::chrono_literals;
using wayfern::AgentRuntimeBus;
using wayfern::AgentRuntimeDeliveryScope;
using wayfern::AgentRuntimeMethod;
using wayfern::bench::BusSession;

constexpr std::int64_t kBatch = 64;
constexpr int kRequesters = 32;

// Takes `remaining` items from the channel as the conversation page does: up to 64 per visit.
boost::asio::awaitable<void> receiveInBatches(std::shared_ptr<wayfern::AgentRuntimeDeliveryChannel> from,
                                              std::int64_t remaining) {
  while (remaining > 0) {
    auto batch = co_await from->receive(kBatch);
    if (!batch || !*batch) throw std::runtime_error("the thread's channel ended early");
    remaining -= static_cast<std::int64_t>((*batch)->size());
    benchmark::DoNotOptimize(batch);
  }
}

// Routes `count` notifications of `bytes` bytes to a thread's channel; the microseconds from the
// trigger to the last one received.
double routeNotifications(std::int64_t count, std::int64_t bytes) {
  auto session = std::make_unique<BusSession>(
      R"({"rules": [{"on": "request", "method": "thread/read", "do": [{"op": "respond"},
         {"op": "flood", "count": )" + std::to_string(count) + R"(, "bytes": )" + std::to_string(bytes) +
      R"(, "method": "item/agentMessage/delta", "threadId": "thr_1"}]}]})");
  auto& bus = session->bus();
  const auto thread = wayfern::ThreadID::initValidatingAppServerValue("thr_1").value();
  const auto channel = session->await(bus.openScopedDeliveryChannel(AgentRuntimeDeliveryScope::thread(thread))).value();
  const auto start = std::chrono::steady_clock::now();
  auto answer = session->launch(bus.executeCommand(AgentRuntimeMethod::threadRead, wayfern::VadedJSONValue(foundation::JsonObject{}),
                                                   channel->id(), std::nullopt, session->deadlineIn(60s), std::nullopt));
  session->await(receiveInBatches(channel, count));
  const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  if (!answer.get()) throw std::runtime_error("the trigger request failed");
  return elapsed;
}

// The client's own pipe-to-queue rate for the same lines: the baseline routing is measured against.
double floodTheClient(std::int64_t count, std::int64_t bytes) {
  wayfern::bench::FloodSession session(count, bytes);
  const auto start = std::chrono::steady_clock::now();
  session.startFlood();
  session.consume(count);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Routing against the client's own rate, alternating in one process. The goal's figure is rate_share:
// the routed rate as a share of the client's (the baseline's time over the figure's).
void NotificationsRoutedAgainstTheClientsOwnRate(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  const std::int64_t bytes = state.range(1);
  wayfern::bench::measureSideBySide(state, [&] { return routeNotifications(count, bytes); },
                                    [&] { return floodTheClient(count, bytes); });
  state.counters["rate_share"] = 1.0 / state.counters["ratio"];
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(NotificationsRoutedAgainstTheClientsOwnRate)
    ->Args({wayfern::bench::measuredOrShort(200'000, 2'000), 300})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(wayfern::bench::measuredOrShort(6));

// One requester: `rounds` commands one after the other; the round trip of each, in microseconds.
boost::asio::awaitable<std::vector<double>> requestInTurns(std::shared_ptr<AgentRuntimeBus> target,
                                                           wayfern::AgentRuntimeDeliveryChannelID channelID,
                                                           AgentRuntimeBus::Deadline deadline, int rounds) {
  std::vector<double> measured;
  for (int round = 0; round < rounds; ++round) {
    const auto begun = std::chrono::steady_clock::now();
    auto answer = co_await target->executeCommand(AgentRuntimeMethod::configRead,
                                                  // co_await-temporary: constructor
                                                  wayfern::VadedJSONValue(foundation::JsonObject{}),
                                                  channelID, std::nullopt, deadline, std::nullopt);
    if (!answer) throw std::runtime_error("a command failed: " + answer.error().diagnosticCode());
    measured.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begun).count());
  }
  co_return measured;
}

void CommandRoundTripUnder32Requesters(benchmark::State& state) {
  const int perRequester = static_cast<int>(state.range(0));
  BusSession session("{}");
  auto& bus = session.bus();
  const auto channel = session.await(bus.openDeliveryChannel()).value();
  std::vector<double> latencies;
  for (auto _ : state) {
    std::vector<std::future<std::vector<double>>> requesters;
    for (int index = 0; index < kRequesters; ++index) {
      requesters.push_back(session.launch(requestInTurns(session.sharedBus(), channel->id(), session.deadlineIn(600s), perRequester)));
    }
    for (auto& requester : requesters) {
      const auto measured = requester.get();
      latencies.insert(latencies.end(), measured.begin(), measured.end());
    }
  }
  std::ranges::sort(latencies);
  const auto at = [&](double quantile) { return latencies[static_cast<std::size_t>(quantile * (latencies.size() - 1))]; };
  state.counters["median_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.SetItemsProcessed(static_cast<std::int64_t>(latencies.size()));
}
BENCHMARK(CommandRoundTripUnder32Requesters)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(wayfern::bench::measuredOrShort(3));

// Resident set of this process in MiB, after handing freed heap back to the system, so that what
// the allocator merely caches does not count as kept.
double residentMiB() {
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  long sizePages = 0;
  long residentPages = 0;
  statm >> sizePages >> residentPages;
  return static_cast<double>(residentPages) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

constexpr int kOpenThreads = 64;
constexpr int kNotifications = 1'000;

std::string threadName(int index) { return "thr_" + std::to_string(index); }

// 1,000 notifications of 1 KiB spread over the threads, 15 or 16 each.
std::string spreadFlood() {
  std::string actions;
  for (int index = 0; index < kOpenThreads; ++index) {
    const int count = kNotifications / kOpenThreads + (index < kNotifications % kOpenThreads ? 1 : 0);
    actions += R"(, {"op": "flood", "count": )" + std::to_string(count) +
               R"(, "bytes": 1024, "method": "item/agentMessage/delta", "threadId": ")" + threadName(index) + R"("})";
  }
  return R"({"rules": [{"on": "request", "method": "thread/read", "do": [{"op": "respond"})" + actions + "]}]}";
}

void MemoryOf64OpenThreadsAndAfterTheyClose(benchmark::State& state) {
  for (auto _ : state) {
    BusSession session(spreadFlood());
    auto& bus = session.bus();
    const auto cue = session.await(bus.openDeliveryChannel()).value();
    const double idle = residentMiB();
    std::vector<AgentRuntimeBus::Channel> channels;
    for (int index = 0; index < kOpenThreads; ++index) {
      channels.push_back(session.openChannel(
          AgentRuntimeDeliveryScope::thread(wayfern::ThreadID::initValidatingAppServerValue(threadName(index)).value())));
    }
    if (!session.await(bus.executeCommand(AgentRuntimeMethod::threadRead, wayfern::VadedJSONValue(foundation::JsonObject{}),
                                          cue->id(), std::nullopt, session.deadlineIn(60s), std::nullopt))) {
      throw std::runtime_error("the trigger request failed");
    }
    for (int index = 0; index < kOpenThreads; ++index) {
      const int count = kNotifications / kOpenThreads + (index < kNotifications % kOpenThreads ? 1 : 0);
      session.await(receiveInBatches(channels[static_cast<std::size_t>(index)], count));
    }
    const double open = residentMiB();
    for (const auto& channel : channels) session.await(bus.closeDeliveryChannel(channel->id(), std::nullopt));
    channels.clear();
    const auto left = session.await(wayfern::testing::AgentRuntimeBusRouteAccess::threadRouteCount(session.sharedBus()));
    const double closed = residentMiB();
    state.counters["idle_MiB"] = idle;
    state.counters["open_above_idle_MiB"] = open - idle;
    state.counters["closed_above_idle_MiB"] = closed - idle;
    state.counters["closed_over_idle"] = closed / idle;  // the goal: back within 10% of the idle size
    state.counters["routes_left"] = static_cast<double>(left);
  }
}
BENCHMARK(MemoryOf64OpenThreadsAndAfterTheyClose)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
