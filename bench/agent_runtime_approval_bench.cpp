// An approval's round trip through the bus against the stand-in runtime (a real child process): the
// stand-in sends "item/commandExecution/requestApproval", the bus delivers it to the thread's channel,
// the consumer answers it through resolveServerRequest, and the stand-in sends the next approval as
// soon as it has read the reply. A round between two deliveries at the consumer holds the request
// line, delivery, answer and reply line, and also the stand-in's own turn to the next request line; that
// turn is measured apart, alternating, over a bare pipe to the same scenario, and taken off. Measured
// alone and with another thread's notifications arriving at 10,000 per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/bus_bench_session.hpp"
#include "bench/failure_report.hpp"
#include "bench/flood_session.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "foundation/testing/build_paths.hpp"

namespace {

using namespace std::chrono_literals;
using wayfern::AgentRuntimeBus;
using wayfern::AgentRuntimeDelivery;
using wayfern::AgentRuntimeDeliveryScope;
using wayfern::AgentRuntimeServerRequestIdentity;
using wayfern::ThreadID;
using wayfern::bench::BusSession;

constexpr int kWarmUpRounds = 50;
const std::string kApprovalAction =
    R"({"op": "request", "id": 1, "method": "item/commandExecution/requestApproval",
        "params": {"threadId": "thr_1", "turnId": "turn_1", "itemId": "item_1", "command": "ls -la"}})";

std::string approvalScenario(int rounds, std::int64_t loadPerSecond) {
  std::string load;
  if (loadPerSecond > 0) {
    // More than the rounds take: the load lasts the whole measurement.
    load = R"({"op": "flood", "count": )" + std::to_string(loadPerSecond * 120) + R"(, "perSecond": )" +
           std::to_string(loadPerSecond) + R"(, "method": "item/agentMessage/delta", "threadId": "thr_load"},)";
  }
  return R"({"rules": [
    {"on": "request", "method": "thread/read", "times": 1, "do": [{"op": "respond"}, )" + load + kApprovalAction + R"(]},
    {"on": "reply", "id": 1, "times": )" + std::to_string(rounds - 1) + R"(, "do": [)" + kApprovalAction + R"(]}]})";
}

// The next approval on the thread's channel. The notices between two (the bus tells every view of the
// thread that the last approval was answered, the answering one too) are read past, as the page reads them.
boost::asio::awaitable<AgentRuntimeServerRequestIdentity> nextApproval(wayfern::AgentRuntimeDeliveryChannel& channel) {
  for (;;) {
    auto next = co_await channel.next();
    if (!next || !*next) throw std::runtime_error("the thread's channel ended before the last approval");
    const auto& payload = (*next)->payload();
    if (const auto* request = std::get_if<AgentRuntimeDelivery::ServerRequest>(&payload)) co_return request->identity;
    if (const auto* failure = std::get_if<AgentRuntimeDelivery::RoutingFailure>(&payload)) {
      throw std::runtime_error("the thread's channel reported a routing failure, " +
                               std::string(failure->failure.diagnosticCode()) + ", instead of an approval");
    }
    if (std::holds_alternative<AgentRuntimeDelivery::LateResponse>(payload)) {
      throw std::runtime_error("the thread's channel carried a late response instead of an approval");
    }
  }
}

// The page's side: answers each approval as it arrives; the time between arrivals, in microseconds.
boost::asio::awaitable<std::vector<double>> answerApprovals(std::shared_ptr<AgentRuntimeBus> bus,
                                                            std::shared_ptr<wayfern::AgentRuntimeDeliveryChannel> channel,
                                                            int rounds, AgentRuntimeBus::Deadline deadline) {
  const auto thread = ThreadID::initValidatingAppServerValue("thr_1").value();
  std::vector<double> periods;
  auto previous = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round) {
    const auto identity = co_await nextApproval(*channel);
    const auto arrived = std::chrono::steady_clock::now();
    if (round > kWarmUpRounds) periods.push_back(std::chrono::duration<double, std::micro>(arrived - previous).count());
    previous = arrived;
    // Named: g++ 12 mishandles a braced temporary inside a co_await expression.
    wayfern::VadedJSONValue accept(foundation::JsonObject{{"decision", "accept"}});
    auto answered = co_await bus->resolveServerRequest(thread, identity.requestID, identity.method,
                                                       identity.operationDigest.rawValue(), std::move(accept), deadline);
    if (!answered) throw std::runtime_error("an answer failed: " + answered.error().diagnosticCode());
  }
  co_return periods;
}

// The load's consumer, as the conversation page reads: up to 64 items per visit, until the bus stops.
boost::asio::awaitable<void> drainLoad(std::shared_ptr<wayfern::AgentRuntimeDeliveryChannel> channel) {
  for (;;) {
    auto batch = co_await channel->receive(64);
    if (!batch || !*batch) co_return;
  }
}

// The bus's rounds: the time between two deliveries at the consumer, in microseconds.
std::vector<double> roundsThroughTheBus(int rounds, std::int64_t loadPerSecond) {
  auto session = std::make_unique<BusSession>(approvalScenario(rounds, loadPerSecond));
  auto& bus = session->bus();
  const auto approvals = session->openChannel(AgentRuntimeDeliveryScope::thread(ThreadID::initValidatingAppServerValue("thr_1").value()));
  const auto load = session->openChannel(AgentRuntimeDeliveryScope::thread(ThreadID::initValidatingAppServerValue("thr_load").value()));
  const auto cue = session->openChannel(AgentRuntimeDeliveryScope::runtime());
  auto drained = session->launch(drainLoad(load));
  auto answering = session->launch(answerApprovals(session->sharedBus(), approvals, rounds, session->deadlineIn(1h)));
  if (!session->await(bus.executeCommand(wayfern::AgentRuntimeMethod::threadRead, foundation::JsonObject{}, cue->id(),
                                         std::nullopt, session->deadlineIn(60s), std::nullopt))) {
    throw std::runtime_error("the cue failed");
  }
  auto periods = answering.get();
  session.reset();
  drained.wait();
  return periods;
}

// The same scenario answered over a bare pipe, with no bus: the time from each reply written to the
// next request line read, which is the stand-in's own turn and the two pipe hops.
std::vector<double> roundsOverABarePipe(int rounds, std::int64_t loadPerSecond) {
  const foundation::testing::TemporaryDirectory directory;
  foundation::testing::writeTestFile(directory.path() / "scenario.json", approvalScenario(rounds, loadPerSecond));
  auto child = platform::ChildProcess::spawn(foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"),
                                             {"--scenario", (directory.path() / "scenario.json").string()}, {});
  if (!child) throw std::runtime_error(child.error().describe());
  foundation::testing::PipeReader reader(child->standardOutput());
  wayfern::bench::writeToStandIn(child->standardInput(), "{\"id\":1,\"method\":\"initialize\",\"params\":{}}\n");
  if (!reader.readLine()) throw std::runtime_error("no initialize answer from the stand-in");
  wayfern::bench::writeToStandIn(child->standardInput(), "{\"method\":\"initialized\"}\n{\"id\":2,\"method\":\"thread/read\",\"params\":{}}\n");
  const std::string reply = "{\"id\":1,\"result\":{\"decision\":\"accept\"}}\n";
  std::vector<double> turns;
  auto replied = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds;) {
    const auto line = reader.readLine();
    if (!line) throw std::runtime_error("the stand-in stopped before the last approval");
    const auto message = foundation::readJson(*line);
    const std::string* method = message ? message->findString("method") : nullptr;
    if (!method || *method != "item/commandExecution/requestApproval") continue;  // the load, or the cue's answer
    if (round > kWarmUpRounds) {
      turns.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - replied).count());
    }
    ++round;
    wayfern::bench::writeToStandIn(child->standardInput(), reply);
    replied = std::chrono::steady_clock::now();
  }
  return turns;
}

// The approval round trip, from the request line to the reply line written back: a bus round less
// the stand-in's own turn and the pipe hops, the two measured alternately in one process.
// approval_us = figure_us - baseline_us.
void ApprovalRoundTrip(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  const std::int64_t loadPerSecond = state.range(1);
  wayfern::bench::reportingFailure(state, [&] {
    wayfern::bench::measureSideBySide(
        state, [&] { return wayfern::bench::medianOf(roundsThroughTheBus(rounds, loadPerSecond)); },
        [&] { return wayfern::bench::medianOf(roundsOverABarePipe(rounds, loadPerSecond)); });
    state.counters["approval_us"] = state.counters["figure_us"] - state.counters["baseline_us"];
  });
}
BENCHMARK(ApprovalRoundTrip)
    ->ArgNames({"rounds", "load_per_s"})
    ->Args({wayfern::bench::measuredOrShort(3'000, 120), 0})
    ->Args({wayfern::bench::measuredOrShort(3'000, 120), 10'000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(wayfern::bench::measuredOrShort(4));

}  // namespace
