// Start-up of the agent runtime from the package the build staged (the stand-in as its app-server): the
// package check alone, and the whole way from `validatingBundle` to `ready`, each with a matching
// verification record against the cold case in the same process.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"
#include "app/agent_runtime/packaged_runtime/packaged_vaded_runtime.hpp"
#include "app/agent_runtime/process/testing/runtime_home_test_support.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/build_paths.hpp"

namespace {

using namespace std::chrono_literals;
using wayfern::MacOSVadedAppServerProcess;
using wayfern::MacOSVadedAppServerProcessConfiguration;

enum class Verification { cold, withRecord };

// The package the build staged and signed; one home for the whole benchmark, its record beside it.
struct Setup {
  foundation::testing::TemporaryDirectory directory;
  std::filesystem::path resources = std::filesystem::path(foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE")) / "Contents" / "Resources";
  wayfern::MacOSVadedAppServerBundleLocator locator =
      wayfern::MacOSVadedAppServerBundleLocator::make(resources, foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE")).value();
  std::filesystem::path home = directory.path() / "AgentRuntime" / "VadedHome";

  std::filesystem::path record() const { return wayfern::vadedRuntimeVerificationRecordPath(home); }

  void prepare(Verification verification) {
    std::filesystem::remove(record());
    if (verification == Verification::withRecord) {
      if (!verifier().verify(locator, wayfern::packagedVadedRuntimeArchitecture())) {
        throw std::runtime_error("the staged package does not verify");
      }
    }
  }

  wayfern::MacOSVadedAppServerBundleVerifier verifier() const {
    return wayfern::packagedVadedAppServerBundleVerifier(resources, record());
  }
};

Setup& setup() {
  static Setup shared;
  return shared;
}

// The package check with a matching record against the cold check, alternating in one process. The
// goal: the record makes verification cost under 5% of the cold check (ratio under 0.05).
void PackageVerificationWithRecordAgainstCold(benchmark::State& state) {
  auto& bench = setup();
  const auto verifier = bench.verifier();
  const auto verifyAfter = [&](Verification verification) {
    bench.prepare(verification);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(verifier.verify(bench.locator, wayfern::packagedVadedRuntimeArchitecture()));
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  };
  wayfern::bench::measureSideBySide(state, [&] { return verifyAfter(Verification::withRecord); },
                                    [&] { return verifyAfter(Verification::cold); });
}
BENCHMARK(PackageVerificationWithRecordAgainstCold)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(20));

// From `validatingBundle` to `ready`, with the record (the goal: under 150 ms) and cold (its baseline),
// alternating; the stop after each start is not timed.
void StartUpToReadyWithRecordAgainstCold(benchmark::State& state) {
  auto& bench = setup();
  boost::asio::io_context io;
  auto guard = boost::asio::make_work_guard(io);
  std::thread runner([&] { io.run(); });
  foundation::SystemClock clock;
  foundation::BlockingExecutor blocking;
  MacOSVadedAppServerProcessConfiguration::Fields fields;
  fields.locator = bench.locator;
  fields.vadedHomeURL = bench.home;
  // The engine check reads the process table narrowed to this benchmark's children: every helper on a
  // shared machine runs as the same user, and another's engine (or one caught nameless in its exec)
  // made the check report `existingEngineUsingHome` now and then.
  auto process = MacOSVadedAppServerProcess::create(
      io.get_executor(), MacOSVadedAppServerProcessConfiguration(fields),
      {.signatureValidator = wayfern::packagedVadedCodeSignatureValidator(bench.resources),
       .buildExpectations = wayfern::packagedVadedRuntimeExpectations(),
       .clock = &clock,
       .blockingExecutor = &blocking,
       .architecture = wayfern::packagedVadedRuntimeArchitecture(),
       .inspector = wayfern::MacOSProcessIdentityInspector(std::make_shared<wayfern::testing::ChildrenOfThisProcess>())});
  const auto startAfter = [&](Verification verification) {
    bench.prepare(verification);
    const auto start = std::chrono::steady_clock::now();
    auto started = boost::asio::co_spawn(io, process->start({}), boost::asio::use_future).get();
    const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (!started) throw std::runtime_error("start-up failed: " + started.error().plainText());
    if (!boost::asio::co_spawn(io, process->stop(), boost::asio::use_future).get()) {
      throw std::runtime_error("the stop failed");
    }
    return elapsed;
  };
  wayfern::bench::measureSideBySide(state, [&] { return startAfter(Verification::withRecord); },
                                    [&] { return startAfter(Verification::cold); });
  process.reset();
  guard.reset();
  runner.join();
}
BENCHMARK(StartUpToReadyWithRecordAgainstCold)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(20));

}  // namespace
