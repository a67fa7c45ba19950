// Start-up of the agent runtime from the package the build staged (the stand-in as its app-server): the package check alone,
// cold and with a matching verification record, and the whole way from `validatingBundle` to `ready`
// in both cases. The stop after each start is not timed.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"
#include "app/agent_runtime/packaged_runtime/packaged_vaded_runtime.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace {

using namespace std::chrono_literals;
using wayfern::MacOSVadedAppServerProcess;
using wayfern::MacOSVadedAppServerProcessConfiguration;

enum class Verification { cold, withRecord };

// The package the build staged and signed; one home for the whole benchmark, its record beside it.
struct Setup {
  foundation::testing::TemporaryDirectory directory;
  std::filesystem::path resources =
      std::filesystem::path(foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE")) / "Contents" / "Resources";
  wayfern::MacOSVadedAppServerBundleLocator locator =
      wayfern::MacOSVadedAppServerBundleLocator::make(resources,
                                                      foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"))
          .value();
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

void packageVerification(benchmark::State& state, Verification verification) {
  auto& bench = setup();
  const auto verifier = bench.verifier();
  for (auto _ : state) {
    state.PauseTiming();
    bench.prepare(verification);
    state.ResumeTiming();
    benchmark::DoNotOptimize(verifier.verify(bench.locator, wayfern::packagedVadedRuntimeArchitecture()));
  }
}

void startUpToReady(benchmark::State& state, Verification verification) {
  auto& bench = setup();
  boost::asio::io_context io;
  auto guard = boost::asio::make_work_guard(io);
  std::thread runner([&] { io.run(); });
  foundation::SystemClock clock;
  foundation::BlockingExecutor blocking;
  MacOSVadedAppServerProcessConfiguration::Fields fields;
  fields.locator = bench.locator;
  fields.vadedHomeURL = bench.home;
  auto process = MacOSVadedAppServerProcess::create(io.get_executor(), MacOSVadedAppServerProcessConfiguration(fields),
                                                    {.signatureValidator = wayfern::packagedVadedCodeSignatureValidator(bench.resources),
                                                     .buildExpectations = wayfern::packagedVadedRuntimeExpectations(),
                                                     .clock = &clock,
                                                     .blockingExecutor = &blocking,
                                                     .architecture = wayfern::packagedVadedRuntimeArchitecture(),
                                                     .inspector = {}});
  for (auto _ : state) {
    state.PauseTiming();
    bench.prepare(verification);
    state.ResumeTiming();
    auto started = boost::asio::co_spawn(io, process->start({}), boost::asio::use_future).get();
    state.PauseTiming();
    if (!started) throw std::runtime_error("start-up failed: " + started.error().plainText());
    if (!boost::asio::co_spawn(io, process->stop(), boost::asio::use_future).get()) {
      throw std::runtime_error("the stop failed");
    }
    state.ResumeTiming();
  }
  process.reset();
  guard.reset();
  runner.join();
}

BENCHMARK_CAPTURE(packageVerification, cold, Verification::cold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(packageVerification, withRecord, Verification::withRecord)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startUpToReady, cold, Verification::cold)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(startUpToReady, withRecord, Verification::withRecord)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
