// The browser program provider's cost around one program: "return 1 + 1" as a tools/call through the MCP
// server (the server, the coordinator, a worker of its own and the answer line), against the same program
// given to a worker process alone (started, sent its execute frame, read to its completion frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/tests/provider_session.hpp"
#include "foundation/testing/build_paths.hpp"
#include "browser_provider/frames/browser_program_frames.hpp"
#include "platform/child_process.hpp"

namespace {

using browser_provider::program_testing::ProviderSession;
using namespace std::chrono_literals;

constexpr std::string_view kProgram = "return 1 + 1";

double microsecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// A worker started by hand: the execute frame in, frames read until its completion, then its end.
double workerAloneMicroseconds(benchmark::State& state) {
  const auto start = std::chrono::steady_clock::now();
  auto worker = platform::ChildProcess::spawn(
      platform::ExecutableFile(foundation::testing::buildPath("CT_STAGED_BROWSER_PROGRAM_PROVIDER")),
      {"--browser-program-worker-v1"}, {});
  if (!worker) {
    state.SkipWithError("the worker did not start");
    return 0;
  }
  const browser_provider::BrowserProgramJSONValue execute =
      foundation::JsonObject{{"code", std::string(kProgram)}, {"kind", "worker:execute"}};
  constexpr auto kResource = browser_provider::BrowserProgramResource::workerFrameBytes;
  if (!browser_provider::writeFrame(execute, worker->standardInput(), browser_provider::kWorkerFrameBytes, kResource)) {
    state.SkipWithError("the execute frame was not written");
  }
  for (;;) {
    auto frame = browser_provider::readFrame(worker->standardOutput(), browser_provider::kWorkerFrameBytes, kResource);
    if (!frame) {
      state.SkipWithError("the worker ended before its completion frame");
      break;
    }
    const auto* kind = frame->ifObject() ? frame->findString("kind") : nullptr;
    if (kind && *kind == "worker:completed") break;
  }
  worker->closeStandardInput();
  (void)worker->waitForExit(10s);
  return microsecondsSince(start);
}

void ProviderToolCallAgainstWorkerAlone(benchmark::State& state) {
  ProviderSession session(foundation::testing::buildPath("CT_STAGED_BROWSER_PROGRAM_PROVIDER"), {});
  if (!session.initialize()) state.SkipWithError("the provider did not initialize");
  std::int64_t id = 100;
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        const auto start = std::chrono::steady_clock::now();
        session.send(browser_provider::program_testing::runBrowserCall(++id, std::string(kProgram)));
        if (!session.receive(20s)) state.SkipWithError("the tool call got no answer");
        return microsecondsSince(start);
      },
      [&] { return workerAloneMicroseconds(state); });
  state.counters["overhead_us"] = state.counters["figure_us"] - state.counters["baseline_us"];
}
BENCHMARK(ProviderToolCallAgainstWorkerAlone)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(40));

}  // namespace
