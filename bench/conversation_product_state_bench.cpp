// The page's "productState" after the model catalog changes: a page observes a fresh catalog service
// (idle), which then loads the packaged catalog; timed from the load's start until the page holds the
// "ready" snapshot with the whole catalog and the settings read from their file, against the same load
// on another fresh service with nobody observing it. The goal: under 20 ms.
#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdlib>

#include "app/account/model_catalog_service/corvane_model_catalog_service.hpp"
#include "app/conversation/account_bridge/item/testing/recording_account_bridge_item.hpp"
#include "app/conversation/account_bridge/observations/conversation_native_observations.hpp"
#include "app/model_catalog/corvane_model_families.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/application_locations.hpp"

namespace {

using namespace std::chrono_literals;

class ProductStateBench {
 public:
  ProductStateBench()
      : locations_(platform::Environment::of({{"XDG_DATA_HOME", (home_.path() / "data").string()},
                                              {"XDG_CONFIG_HOME", (home_.path() / "config").string()}})),
        settings_(wayfern::makeSettingsAccess(locations_, io_.get_executor(), io_.get_executor(),
                                              std::make_shared<wayfern::ConversationHistoryDeletedThreads>())) {
    foundation::testing::writeTestFile(
        resources_.path() / "CorvaneModelCatalog.json",
        foundation::testing::readTestFile(foundation::testing::buildPath("CORVANE_MODEL_CATALOG_RESOURCE")));
  }

  // Microseconds from the load's start until the page holds the ready snapshot.
  double observedLoad() {
    auto catalog = freshCatalog();
    auto item = std::make_shared<wayfern::testing::RecordingAccountBridgeItem>(io_.get_executor());
    wayfern::ConversationNativeObservations observations(
        io_.get_executor(), item,
        {wayfern::CorvaneModelCatalogAccess{catalog},
         wayfern::CorvaneAccountAccess{wayfern::CorvaneAccountCompositionFailure::environmentConfigurationMissing()},
         settings_, nullptr, {}});
    observations.startModelCatalogObservation(item->document.value());
    runUntil([&] { return item->deliveries.size() == 1; });  // the idle catalog's snapshot
    const auto start = std::chrono::steady_clock::now();
    auto loading = foundation::testing::futureOfAwaitable(io_.get_executor(), catalog->load());
    runUntil([&] { return item->deliveries.size() == 2; });
    const auto end = std::chrono::steady_clock::now();
    if (!loading.get() || *item->deliveries.back().message.findString("status") != "ready") std::abort();
    return std::chrono::duration<double, std::micro>(end - start).count();
  }

  double unobservedLoad() {
    auto catalog = freshCatalog();
    const auto start = std::chrono::steady_clock::now();
    auto loading = foundation::testing::futureOfAwaitable(io_.get_executor(), catalog->load());
    runUntil([&] { return loading.wait_for(0s) == std::future_status::ready; });
    const auto end = std::chrono::steady_clock::now();
    if (!loading.get()) std::abort();
    return std::chrono::duration<double, std::micro>(end - start).count();
  }

 private:
  std::shared_ptr<wayfern::CorvaneModelCatalogService> freshCatalog() {
    return wayfern::CorvaneModelCatalogBootstrap::from(wayfern::CorvaneServiceEnvironment::production,
                                                       std::string(wayfern::productionModelRouterBaseURL()),
                                                       wayfern::CorvaneModelServiceCredentialOwnership::account,
                                                       resources_.path())
        .make(io_.get_executor(), blocking_)
        .service();
  }
  template <typename Condition>
  void runUntil(Condition holds) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    io_.restart();
    while (!holds()) {
      if (std::chrono::steady_clock::now() > deadline) std::abort();
      io_.run_one_for(1ms);
    }
  }

  foundation::testing::TemporaryDirectory home_;
  foundation::testing::TemporaryDirectory resources_;
  foundation::BlockingExecutor blocking_;
  platform::ApplicationLocations locations_;
  boost::asio::io_context io_;
  wayfern::WayfernSettingsAccess settings_;
};

void ProductStateAfterCatalogChangeAgainstTheLoadAlone(benchmark::State& state) {
  ProductStateBench bench;
  wayfern::bench::measureSideBySide(
      state, [&] { return bench.observedLoad(); }, [&] { return bench.unobservedLoad(); });
}

}  // namespace

BENCHMARK(ProductStateAfterCatalogChangeAgainstTheLoadAlone)->Iterations(wayfern::bench::measuredOrShort(40));
