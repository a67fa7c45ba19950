// The runtime bus's two actors on its request and delivery paths: command gate admission and release,
// and delivery-channel send and receive, with one producer and one consumer and with 32 concurrent
// requesters; and the cost of one hand-off from a delivering producer to a waiting receiver, beside the
// same ping-pong through Asio's own channels.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/agent_runtime/infrastructure/gate/agent_runtime_command_gate.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace {

using namespace std::chrono_literals;
using wayfern::AgentRuntimeCommandGate;
using wayfern::AgentRuntimeDelivery;
using wayfern::AgentRuntimeDeliveryChannel;
using wayfern::AgentRuntimeDeliveryChannelID;
using wayfern::AgentRuntimeDeliveryOutcome;
using wayfern::AgentRuntimeDeliveryScope;

// The composed runtime's limits.
constexpr std::int64_t kGateSlots = 32;
constexpr std::int64_t kGatePlaces = 128;
constexpr std::int64_t kChannelCapacity = 20'000;
constexpr std::int64_t kOperationsPerRequester = 1'000;

// A failed coroutine ends the run of the io_context with its exception.
void rethrowFailure(const std::exception_ptr& failure) {
  if (failure) std::rethrow_exception(failure);
}

// Runs the io_context on `threads` threads until its work is done.
void runOn(boost::asio::io_context& io, int threads) {
  std::vector<std::jthread> helpers;
  for (int helper = 1; helper < threads; ++helper) helpers.emplace_back([&io] { io.run(); });
  io.run();
  helpers.clear();
  io.restart();
}

std::shared_ptr<AgentRuntimeDeliveryChannel> makeChannel() {
  return AgentRuntimeDeliveryChannel::create(AgentRuntimeDeliveryChannelID{foundation::Uuid::random()},
                                             AgentRuntimeDeliveryScope::runtime(), kChannelCapacity);
}

AgentRuntimeDelivery notification(std::int64_t number) {
  return AgentRuntimeDelivery::notification("item/agentMessage/delta", wayfern::VadedJSONValue(number));
}

boost::asio::awaitable<void> acquireAndRelease(AgentRuntimeCommandGate& gate, foundation::Clock& clock,
                                               std::int64_t count) {
  for (std::int64_t operation = 0; operation < count; ++operation) {
    auto admitted = co_await gate.acquire(clock.continuousNow() + 300s);
    if (!admitted) throw std::runtime_error("the gate refused a request");
    co_await gate.release();
  }
}

// Admission and release with `range(0)` requesters at once on the composed gate (32 slots) or on a
// gate of `range(1)` slots, where requesters wait and released slots are handed over; the io_context
// runs on `range(2)` threads.
void BM_GateAdmissionAndRelease(benchmark::State& state) {
  const auto requesters = state.range(0);
  const auto slots = state.range(1);
  const auto threads = static_cast<int>(state.range(2));
  boost::asio::io_context io;
  foundation::SystemClock clock;
  auto gate = AgentRuntimeCommandGate::create(io.get_executor(), clock, slots, kGatePlaces);
  for (auto _ : state) {
    for (std::int64_t requester = 0; requester < requesters; ++requester) {
      boost::asio::co_spawn(io, acquireAndRelease(*gate, clock, kOperationsPerRequester), rethrowFailure);
    }
    runOn(io, threads);
  }
  state.SetItemsProcessed(state.iterations() * requesters * kOperationsPerRequester);
}
BENCHMARK(BM_GateAdmissionAndRelease)
    ->ArgNames({"requesters", "slots", "threads"})
    ->Args({1, kGateSlots, 1})
    ->Args({32, kGateSlots, 1})
    ->Args({32, 8, 1})
    ->Args({32, kGateSlots, 4})
    ->UseRealTime();

boost::asio::awaitable<void> produce(AgentRuntimeDeliveryChannel& channel, std::int64_t count) {
  for (std::int64_t number = 0; number < count; ++number) {
    const auto outcome = co_await channel.deliver(notification(number));
    if (outcome != AgentRuntimeDeliveryOutcome::accepted) throw std::runtime_error("the channel refused an item");
  }
}

// One item at a time (`next`) for a batch limit of 1, else batches of up to `limit` items (`receive`).
boost::asio::awaitable<void> consume(AgentRuntimeDeliveryChannel& channel, std::int64_t count, std::int64_t limit) {
  for (std::int64_t received = 0; received < count;) {
    if (limit == 1) {
      auto item = co_await channel.next();
      if (!item || !*item) throw std::runtime_error("the channel ended early");
      ++received;
    } else {
      auto batch = co_await channel.receive(limit);
      if (!batch || !*batch) throw std::runtime_error("the channel ended early");
      received += std::ssize(**batch);
    }
  }
}

// `range(0)` producers deliver 320 items each to one consumer taking batches of up to `range(1)`.
void BM_ChannelSendAndReceive(benchmark::State& state) {
  const auto producers = state.range(0);
  const auto limit = state.range(1);
  constexpr std::int64_t kItemsPerProducer = 320;
  const auto items = producers * kItemsPerProducer;
  boost::asio::io_context io;
  for (auto _ : state) {
    auto channel = makeChannel();
    boost::asio::co_spawn(io, consume(*channel, items, limit), rethrowFailure);
    for (std::int64_t producer = 0; producer < producers; ++producer) {
      boost::asio::co_spawn(io, produce(*channel, kItemsPerProducer), rethrowFailure);
    }
    runOn(io, 1);
  }
  state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_ChannelSendAndReceive)
    ->ArgNames({"producers", "batch"})
    ->Args({1, 1})
    ->Args({1, 64})
    ->Args({32, 1})
    ->Args({32, 64})
    ->UseRealTime();

boost::asio::awaitable<void> serve(AgentRuntimeDeliveryChannel& inbound, AgentRuntimeDeliveryChannel& outbound,
                                   std::int64_t rounds) {
  for (std::int64_t round = 0; round < rounds; ++round) {
    auto item = co_await inbound.next();
    if (!item || !*item) throw std::runtime_error("the channel ended early");
    co_await outbound.deliver(std::move(**item));
  }
}

constexpr std::int64_t kRounds = 10'000;

// The floor of a hand-off: the same ping-pong through two of Asio's own channels of the same items, on
// the same kind of io_context; seconds per hand-off.
double bareAsioHandOffSeconds() {
  // Asio's channel needs a payload it can default-construct.
  using BareChannel =
      boost::asio::experimental::channel<void(boost::system::error_code, std::optional<AgentRuntimeDelivery>)>;
  boost::asio::io_context io;
  BareChannel ping(io, 1);
  BareChannel pong(io, 1);
  auto serve = [](BareChannel& in, BareChannel& out) -> boost::asio::awaitable<void> {
    const boost::system::error_code noError;
    for (std::int64_t round = 0; round < kRounds; ++round) {
      auto item = co_await in.async_receive(boost::asio::use_awaitable);
      co_await out.async_send(noError, std::move(item), boost::asio::use_awaitable);
    }
  };
  auto drive = [](BareChannel& out, BareChannel& in) -> boost::asio::awaitable<void> {
    const boost::system::error_code noError;
    for (std::int64_t round = 0; round < kRounds; ++round) {
      std::optional<AgentRuntimeDelivery> item = notification(round);
      co_await out.async_send(noError, std::move(item), boost::asio::use_awaitable);
      (void)co_await in.async_receive(boost::asio::use_awaitable);
    }
  };
  const auto start = std::chrono::steady_clock::now();
  boost::asio::co_spawn(io, serve(ping, pong), rethrowFailure);
  boost::asio::co_spawn(io, drive(ping, pong), rethrowFailure);
  runOn(io, 1);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / (2 * kRounds);
}

// Two channels in ping-pong, each receiver always waiting when its item arrives: every round is two
// hand-offs from a delivering producer to a waiting receiver. Its baseline: the bare Asio ping-pong.
void BM_ChannelHandOff(benchmark::State& state) {
  boost::asio::io_context io;
  for (auto _ : state) {
    auto ping = makeChannel();
    auto pong = makeChannel();
    boost::asio::co_spawn(io, serve(*ping, *pong, kRounds), rethrowFailure);
    auto driver = [](std::shared_ptr<AgentRuntimeDeliveryChannel> out,
                     std::shared_ptr<AgentRuntimeDeliveryChannel> in) -> boost::asio::awaitable<void> {
      for (std::int64_t round = 0; round < kRounds; ++round) {
        co_await out->deliver(notification(round));
        auto item = co_await in->next();
        if (!item || !*item) throw std::runtime_error("the channel ended early");
      }
    };
    boost::asio::co_spawn(io, driver(ping, pong), rethrowFailure);
    runOn(io, 1);
  }
  state.counters["handoff"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kRounds * 2),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kRounds * 2);
  std::vector<double> bare;
  for (int round = 0; round < 5; ++round) bare.push_back(bareAsioHandOffSeconds());
  std::ranges::sort(bare);
  state.counters["bare_asio_handoff"] = bare[bare.size() / 2];
}
BENCHMARK(BM_ChannelHandOff)->UseRealTime();

}  // namespace
