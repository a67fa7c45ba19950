// The browser program provider's worker runtime: a worker's start to its first execute as the coordinator
// starts it (code-identity check, spawn, the execute frame, the worker's first frame back; baseline:
// /bin/true started and waited for), for the provider's own worker mode running "return 1 + 1" and for the
// scripted stand-in worker, which answers at once (the runtime's share alone); and the provider's frame
// codec on a 16 MiB value (encode to a frame, decode it back; baseline: Boost.JSON's own parse and
// serialize of the same text).
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <chrono>
#include <optional>
#include <vector>
#include <string>

#include "bench/process_start_baseline.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/runtime/coordinator/browser_program_worker_process.hpp"
#include "foundation/testing/build_paths.hpp"
#include "libs/code_identity/testing/signed_executable_package.hpp"
#include "platform/broken_pipe_signal.hpp"

namespace {

using namespace browser_provider;

// Microseconds from the launch to the worker's first frame, which must come.
double startToFirstFrame(benchmark::State& state, const BrowserProgramWorkerLaunch& launch, std::string_view code) {
  const BrowserProgramJSONValue execute(foundation::JsonObject{{"code", std::string(code)}, {"kind", "worker:execute"}});
  const auto start = std::chrono::steady_clock::now();
  auto worker = BrowserProgramWorkerProcess::launch(launch);
  if (!worker || !(*worker)->send(execute)) state.SkipWithError("the worker did not start");
  std::optional<std::string> first;
  while (worker && !first && !(*worker)->outputEnd()) {
    (*worker)->pump(std::chrono::milliseconds(50));
    first = (*worker)->takeFrame();
  }
  const auto answered = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  if (!first) state.SkipWithError("the worker never answered its execute");
  if (worker) (void)(*worker)->finish(std::chrono::seconds(2));
  return answered;
}

void measureStartAgainstBinTrue(benchmark::State& state, const std::string& program, std::string_view code) {
  platform::ignoreBrokenPipeSignal();
  const wayfern::testing::SignedExecutablePackage package(program, "Contents/Helpers/corvane-talvo-browser-program-provider",
                                                          std::string(kBrowserProgramProviderSigningIdentifier));
  const BrowserProgramWorkerLaunch launch{package.executablePath(), package.identityCheck(), package.blocking()};
  wayfern::bench::measureSideBySide(state, [&] { return startToFirstFrame(state, launch, code); },
                                    wayfern::bench::binTrueStartMicroseconds);
}

void ProviderWorkerStartToFirstExecuteAgainstBinTrue(benchmark::State& state) {
  measureStartAgainstBinTrue(state, foundation::testing::buildPath("CT_STAGED_BROWSER_PROGRAM_PROVIDER"), "return 1 + 1");
}
BENCHMARK(ProviderWorkerStartToFirstExecuteAgainstBinTrue)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(60));

void StandInWorkerStartToFirstExecuteAgainstBinTrue(benchmark::State& state) {
  measureStartAgainstBinTrue(state, foundation::testing::buildPath("CT_STAND_IN_BROWSER_WORKER"),
                             R"(frame {"kind":"worker:completed","result":2})");
}
BENCHMARK(StandInWorkerStartToFirstExecuteAgainstBinTrue)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(60));

// Page-like data: many small objects of texts, numbers and flags, 16 MiB of JSON text in all.
BrowserProgramJSONValue sixteenMiBValue() {
  foundation::JsonArray nodes;
  std::size_t bytes = 0;
  for (long long index = 0; bytes < 16'777'216 - 256; ++index) {
    foundation::JsonObject node{{"id", index},
                                {"name", "node-" + std::to_string(index)},
                                {"text", std::string(96, static_cast<char>('a' + index % 26))},
                                {"url", "https://example.test/path/" + std::to_string(index)},
                                {"visible", index % 3 != 0},
                                {"x", static_cast<double>(index) * 0.5}};
    bytes += encodedData(foundation::Json(node))->size() + 1;
    nodes.push_back(std::move(node));
  }
  return foundation::JsonObject{{"nodes", std::move(nodes)}};
}

void SixteenMiBFrameAgainstBoostJSON(benchmark::State& state) {
  const BrowserProgramJSONValue value = sixteenMiBValue();
  const std::string text = *encodedData(value);
  const auto format = browserProgramFrameFormat(kBridgeFrameBytes);
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        const auto frame = foundation::lengthPrefixedFrame(*encodedData(value), format);
        const auto length = foundation::decodeFrameLength(std::string_view(*frame).substr(0, 4), format);
        auto decoded = decodeFramePayload(std::string_view(*frame).substr(4, *length));
        if (!decoded) state.SkipWithError("the frame did not decode");
        benchmark::DoNotOptimize(decoded);
      },
      [&] {
        boost::json::parse_options options;
        options.max_depth = 1'024;
        const auto parsed = boost::json::parse(text, {}, options);
        benchmark::DoNotOptimize(boost::json::serialize(parsed));
      });
  // The two halves apart, to tell where the time goes.
  std::vector<double> encodes;
  std::vector<double> decodes;
  for (int round = 0; round < 5; ++round) {
    std::optional<std::string> frame;
    auto encode = [&] { frame = foundation::lengthPrefixedFrame(*encodedData(value), format); };
    auto decode = [&] { benchmark::DoNotOptimize(decodeFramePayload(std::string_view(*frame).substr(4))); };
    encodes.push_back(wayfern::bench::microsecondsOf(encode));
    decodes.push_back(wayfern::bench::microsecondsOf(decode));
  }
  state.counters["encode_us"] = wayfern::bench::medianOf(encodes);
  state.counters["decode_us"] = wayfern::bench::medianOf(decodes);
  const double figure = state.counters["figure_us"];
  state.counters["frame_bytes"] = static_cast<double>(text.size());
  state.counters["gb_per_s"] = figure > 0 ? static_cast<double>(text.size()) / (figure * 1e3) : 0;
  const double baseline = state.counters["baseline_us"];
  state.counters["baseline_gb_per_s"] = baseline > 0 ? static_cast<double>(text.size()) / (baseline * 1e3) : 0;
}
BENCHMARK(SixteenMiBFrameAgainstBoostJSON)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(20));

}  // namespace

BENCHMARK_MAIN();
