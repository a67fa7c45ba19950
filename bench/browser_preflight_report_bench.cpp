// The companion preflight's report shrunk to its response budget: a 1 MiB needs-diagnosis report (window
// inspections of 16 connections with their windows, unavailable connections with long evidence) through
// every level it takes to fit; baseline: one canonical encoding of the same report.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/targeting/preflight/companion_preflight_report.hpp"

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

// About `bytes` of encoded report whose bulk is where a real one has it.
browser_provider::BrowserProgramJSONValue largeReport(std::size_t bytes) {
  JsonArray inspections;
  JsonArray unavailable;
  std::size_t size = 0;
  for (int connection = 0; size < bytes; ++connection) {
    JsonArray windows;
    for (int window = 0; window < 64; ++window) {
      windows.push_back(JsonObject{{"windowId", window},
                                   {"matchReason", "geometryDifferent"},
                                   {"activeURL", "https://example.test/" + std::string(400, 'u')},
                                   {"left", window * 10},
                                   {"top", 25}});
    }
    inspections.push_back(JsonObject{{"browserInstanceId", "instance-" + std::to_string(connection)},
                                     {"connectionId", "connection"},
                                     {"sourceProcessAncestry", JsonObject{{"status", "matches"}}},
                                     {"windows", std::move(windows)}});
    unavailable.push_back(JsonObject{{"reason", "browserProgram.zurireviAPIError"},
                                     {"evidence", std::string(2048, 'e')},
                                     {"details", JsonObject{{"candidates", JsonArray{1, 2, 3}}}}});
    size = browser_provider::encodedData(Json(JsonArray{inspections, unavailable}))->size();
  }
  return Json(JsonObject{{"status", "needsDiagnosis"},
                         {"reason", "chromeWindowInspectionIncomplete"},
                         {"connectionEvidence", JsonObject{{"windowInspections", std::move(inspections)}}},
                         {"unavailableConnections", std::move(unavailable)},
                         {"installation", JsonObject{{"status", "installed"}, {"profile", "Person 1"}}}});
}

void PreflightReportShrinkAgainstOneEncoding(benchmark::State& state) {
  const auto report = largeReport(1 << 20);
  std::size_t shrunk = 0;
  std::size_t full = 0;
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        auto encoded = browser_provider::encodeCompanionPreflightReport(report);
        if (!encoded) state.SkipWithError("the report did not fit its budget");
        shrunk = encoded ? encoded->size() : 0;
      },
      [&] { full = browser_provider::encodedData(report)->size(); });
  state.counters["report_bytes"] = static_cast<double>(full);
  state.counters["shrunk_bytes"] = static_cast<double>(shrunk);
}
BENCHMARK(PreflightReportShrinkAgainstOneEncoding)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(30));

}  // namespace
