// The owned-browser worker as its runtime starts and speaks to it: start to "ready" (the process
// started, the bootstrap evaluated; baseline: /bin/true started the same way), and a host call's round
// trip from the program through the runtime and back (baseline: the same lines through /bin/cat).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/process_start_baseline.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/child_process.hpp"
#include "workers/owned_browser_worker/testing/owned_browser_worker_peer.hpp"

namespace {

using workers::testing::kTestBootstrap;
using workers::testing::OwnedBrowserWorkerPeer;

double microsecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void OwnedWorkerStartToReadyAgainstBinTrue(benchmark::State& state) {
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        const auto start = std::chrono::steady_clock::now();
        OwnedBrowserWorkerPeer worker;
        if (!worker.initialize(kTestBootstrap)) state.SkipWithError("the worker did not say ready");
        const auto ready = microsecondsSince(start);
        worker.closeAndWait();
        return ready;
      },
      wayfern::bench::binTrueStartMicroseconds);
}
BENCHMARK(OwnedWorkerStartToReadyAgainstBinTrue)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(60));

// One program that awaits 2,000 host calls in a row; a round trip is the time from one "hostCall" line to
// the next, the runtime's answer included.
void OwnedWorkerHostCallRoundTripAgainstCat(benchmark::State& state) {
  constexpr int kCalls = 2000;
  const std::string answerPrefix = R"({"callId":"bench","kind":"hostResult","payload":{"value":1},"requestId":")";
  const std::string answerSuffix = "\",\"succeeded\":true}\n";
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        OwnedBrowserWorkerPeer worker;
        if (!worker.initialize(kTestBootstrap)) state.SkipWithError("the worker did not say ready");
        worker.execute("bench", "for (let i = 0; i < " + std::to_string(kCalls) + "; i++) await api.host('browser.execute', {script: 'x'});");
        (void)worker.readLineText();
        const auto start = std::chrono::steady_clock::now();
        for (int call = 1; call <= kCalls; ++call) {
          worker.sendBytes(answerPrefix + "bench:" + std::to_string(call) + answerSuffix);
          (void)worker.readLineText();
        }
        const auto each = microsecondsSince(start) / kCalls;
        worker.closeAndWait();
        return each;
      },
      [&] {
        auto cat = platform::ChildProcess::spawn("/bin/cat", {}, {"LANG=en_US.UTF-8"}).value();
        foundation::testing::PipeReader output(cat.standardOutput());
        const auto line = answerPrefix + "bench:1" + answerSuffix;
        const auto start = std::chrono::steady_clock::now();
        for (int call = 1; call <= kCalls; ++call) {
          (void)::write(cat.standardInput(), line.data(), line.size());
          (void)output.readLine();
        }
        const auto each = microsecondsSince(start) / kCalls;
        cat.closeStandardInput();
        (void)cat.waitForExit(std::chrono::seconds(10));
        return each;
      });
}
BENCHMARK(OwnedWorkerHostCallRoundTripAgainstCat)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(10));

}  // namespace
