// Rotation of the VodiDUD credential in the responses relay, as the application sends it: one
// "setVodiDUD" control command from the supervisor to the stand-in relay child, from the command's
// write to its acknowledgement. Median over 100 rotations. Baseline, in the same run: one line written
// to /bin/cat over the same kind of pipes and read back, the least a round trip to a child costs.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/account/relay_supervision/macos_responses_relay_process.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/child_process.hpp"

namespace {

using Clock = std::chrono::steady_clock;

template <typename T>
T runToEnd(boost::asio::io_context& io, boost::asio::awaitable<T> operation) {
  auto future = boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future);
  io.restart();
  while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) io.run_one();
  return future.get();
}

// Reports the median of the rounds' times, in microseconds.
void reportMedian(benchmark::State& state, std::vector<double>& microseconds) {
  if (microseconds.empty()) return;
  std::nth_element(microseconds.begin(), microseconds.begin() + microseconds.size() / 2, microseconds.end());
  state.counters["median_us"] = microseconds[microseconds.size() / 2];
}

void BM_PipeRoundTripBaseline(benchmark::State& state) {
  auto child = platform::ChildProcess::spawn(platform::ExecutableFile("/bin/cat"), {}, {});
  if (!child) return state.SkipWithError("cat did not start");
  foundation::testing::PipeReader reader(child->standardOutput());
  const std::string line = R"({"protocolVersion":2,"id":1,"epoch":1,"accepted":true,"code":"applied"})" "\n";
  std::vector<double> rounds;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (::write(child->standardInput(), line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
        !reader.readLine()) {
      return state.SkipWithError("the round trip failed");
    }
    rounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  reportMedian(state, rounds);
}
BENCHMARK(BM_PipeRoundTripBaseline)->Iterations(100)->Unit(benchmark::kMicrosecond);

void BM_RelayCredentialRotation(benchmark::State& state) {
  boost::asio::io_context io;
  foundation::SystemClock clock;
  const auto relay =
      wayfern::MacOSResponsesRelayProcess::create(io.get_executor(), clock,
                                                  {foundation::testing::buildPath("STAND_IN_RESPONSES_RELAY_PATH"),
                                                   "https://router.example/llm/v1", "corvane-talvo"},
                                                  std::nullopt, {});
  if (!runToEnd(io, relay->start([](std::int32_t) {}))) return state.SkipWithError("the relay did not start");
  std::uint64_t epoch = 0;
  std::vector<double> rounds;
  for (auto _ : state) {
    wayfern::ResponsesRelayControlRequest request{wayfern::ResponsesRelayControlAction::setVodiDUD, ++epoch};
    request.accessToken = "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJ1c2VyLSIsImV4cCI6MX0.c2lnbmF0dXJl" + std::to_string(epoch);
    request.accountID = "account-1";
    request.credentialRevision = foundation::Uuid::random();
    const auto start = Clock::now();
    if (!runToEnd(io, relay->sendControlCommand(std::move(request)))) {
      return state.SkipWithError("the relay refused the rotation");
    }
    rounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  reportMedian(state, rounds);
  (void)runToEnd(io, relay->terminateChild());
}
BENCHMARK(BM_RelayCredentialRotation)->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace
