// Rotation of the VodiDUD credential in the responses relay, as the application sends it: one
// "setVodiDUD" control command from the supervisor to the stand-in relay child, from the command's
// write to its acknowledgement. Median over 200 rotations. Baseline, alternating with it: one line
// written to /bin/cat over the same kind of pipes and read back, the least a round trip to a child costs.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/account/relay_supervision/macos_responses_relay_process.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/child_process.hpp"

namespace {

template <typename T>
T runToEnd(boost::asio::io_context& io, boost::asio::awaitable<T> operation) {
  auto future = boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future);
  io.restart();
  while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) io.run_one();
  return future.get();
}

// The rotation and the baseline alternate in one loop, so that the scheduling of the two children and
// the machine's load fall on both alike.
void RelayCredentialRotationAgainstAPipeRoundTrip(benchmark::State& state) {
  boost::asio::io_context io;
  foundation::SystemClock clock;
  const auto relay =
      wayfern::MacOSResponsesRelayProcess::create(io.get_executor(), clock,
                                                  {foundation::testing::buildPath("STAND_IN_RESPONSES_RELAY_PATH"),
                                                   "https://router.example/llm/v1", "corvane-talvo"},
                                                  std::nullopt, {});
  if (!runToEnd(io, relay->start([](std::int32_t) {}))) return state.SkipWithError("the relay did not start");
  auto cat = platform::ChildProcess::spawn(platform::ExecutableFile("/bin/cat"), {}, {});
  if (!cat) return state.SkipWithError("cat did not start");
  foundation::testing::PipeReader reader(cat->standardOutput());
  const std::string line = R"({"protocolVersion":2,"id":1,"epoch":1,"accepted":true,"code":"applied"})" "\n";
  std::uint64_t epoch = 0;
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        wayfern::ResponsesRelayControlRequest request{wayfern::ResponsesRelayControlAction::setVodiDUD, ++epoch};
        request.accessToken = "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJ1c2VyLSIsImV4cCI6MX0.c2lnbmF0dXJl" + std::to_string(epoch);
        request.accountID = "account-1";
        request.credentialRevision = foundation::Uuid::random();
        if (!runToEnd(io, relay->sendControlCommand(std::move(request)))) std::abort();  // the stand-in accepts every rotation
      },
      [&] {
        if (::write(cat->standardInput(), line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
            !reader.readLine()) {
          std::abort();  // cat echoes every line
        }
      });
  (void)runToEnd(io, relay->terminateChild());
}
BENCHMARK(RelayCredentialRotationAgainstAPipeRoundTrip)
    ->Iterations(wayfern::bench::measuredOrShort(200))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
