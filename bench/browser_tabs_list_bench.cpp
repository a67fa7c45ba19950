// "browser.tabs.list" of 256 tabs in 8 windows, through the service's inventory (one extension call, every
// tab checked member by member, rebuilt and ordered), against the bare "tabs.query" request it rests on,
// both answered by the same broker on a real Unix socket.
#include <benchmark/benchmark.h>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/service/inventory/browser_inventory.hpp"
#include "browser_provider/service/testing/answering_broker.hpp"
#include "browser_provider/service/tabs/tab_extension_call.hpp"

namespace {

using namespace browser_provider;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr int kWindows = 8;
constexpr int kTabs = 256;

Json browserTabs() {
  JsonArray tabs;
  for (int index = 0; index < kTabs; ++index) {
    tabs.push_back(JsonObject{{"id", 1'000 + index},
                              {"windowId", 1 + index % kWindows},
                              {"index", index / kWindows},
                              {"active", index < kWindows},
                              {"highlighted", index < kWindows},
                              {"incognito", false},
                              {"pinned", false},
                              {"discarded", false},
                              {"autoDiscardable", true},
                              {"status", "complete"},
                              {"title", "Page " + std::to_string(index) + " of the research notes"},
                              {"url", "https://docs.example.test/notes/" + std::to_string(index) + "?view=full"}});
  }
  return tabs;
}

void TabsListOf256TabsAgainstTheBareQuery(benchmark::State& state) {
  const auto record = testing::hostRecord("instance-a", "connection-a", 1);
  const Json tabs = browserTabs();
  testing::AnsweringBroker broker([&](const BrokerRequest& request) -> testing::BrokerAnswer {
    if (request.operation == "connections.list") return testing::listingOf({record});
    if (request.operation == "connection.record") return native_host_discovery::toJSON(record);
    return tabs;
  });
  const auto client = broker.makeClient();
  BrowserConnectionCache cache(client, std::string(testing::kAnsweringBrokerTeam));
  const BrowserConnectionBrokerTarget target{"instance-a", "connection-a"};
  const Json arguments = JsonObject{{"browserInstanceId", "instance-a"}, {"connectionId", "connection-a"}};
  if (!listBrowserTabs(cache, arguments)) state.SkipWithError("the listing failed");
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        auto listed = listBrowserTabs(cache, arguments);
        benchmark::DoNotOptimize(listed);
      },
      [&] {
        auto queried = sendTabExtensionCall(*client, target, {"tabs", "query", JsonArray{JsonObject{}}, "required"});
        benchmark::DoNotOptimize(queried);
      });
  client->disconnect();
}
BENCHMARK(TabsListOf256TabsAgainstTheBareQuery)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(200));

}  // namespace

BENCHMARK_MAIN();
