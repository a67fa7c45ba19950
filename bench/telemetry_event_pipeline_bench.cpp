// The whole way of one analytics event (stamping, the JSON round trip with secret masking,
// preparation, and the write to the local store) against a plain JSON write-and-parse round trip of
// the same parameters. The goal: the whole way costs at most five times the plain round trip. The
// masking of the event's JSON text alone is measured too, as the largest part of the way.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/analytics/local_analytics_crash_client.hpp"

namespace {

// A typical event of twenty fields: identifiers, vocabulary values, counts, a flag and a short
// failure text, none of them long enough to be shortened.
wayfern::TelemetryParameters typicalEvent() {
  return {
      {"surface", "conversation"},
      {"thread_id", "019a2b3c-4d5e-7f60-8a9b-0c1d2e3f4a5b"},
      {"turn_id", "019a2b3c-6e7f-7a8b-9c0d-1e2f3a4b5c6d"},
      {"item_id", "msg_01HZX8Q4R5T6Y7U8I9O0P1A2S3"},
      {"model_id", "corvane-pro-2025-06"},
      {"model_service", "corvane"},
      {"reasoning_effort", "medium"},
      {"agent_mode", "approveForMe"},
      {"permission_profile", "workspace-write"},
      {"submission_kind", "new_turn"},
      {"attachment_kind", "image"},
      {"attachment_count", 2},
      {"has_attachment", "true"},
      {"duration_ms", 18342},
      {"first_response_ms", 1204},
      {"retry_count", 0},
      {"failure_category", "network"},
      {"failure_code", "transport"},
      {"failure_message", "The network connection was lost while the reply streamed."},
      {"app_name", "Corvane Talvo"},
  };
}

void plainJsonRoundTripOf(const foundation::Json& event) {
  auto text = foundation::writeJson(event);
  auto parsed = foundation::readJson(*text);
  if (!parsed) std::abort();
  benchmark::DoNotOptimize(parsed);
}

void secretMaskingOfTheEventText(benchmark::State& state) {
  wayfern::TelemetryParameters event = typicalEvent();
  event.emplace("schema_version", wayfern::kTelemetrySchemaVersion);
  event.emplace("service_environment", wayfern::kTelemetryServiceEnvironment);
  const std::string text = *foundation::writeJson(foundation::Json(std::move(event)));
  for (auto _ : state) benchmark::DoNotOptimize(wayfern::redactSensitiveText(text, true));
}
BENCHMARK(secretMaskingOfTheEventText);

// The goal's figure: the whole way against the plain round trip, side by side.
void logTelemetryEventAgainstAPlainRoundTrip(benchmark::State& state) {
  const foundation::testing::TemporaryDirectory directory;
  auto store = platform::LocalAnalyticsCrashClient::open(directory.path() / "Analytics");
  if (!store) std::abort();
  (*store)->setAnalyticsCollectionEnabled(true);
  platform::replaceSharedAnalyticsCrashClient(*store);
  const wayfern::TelemetryParameters event = typicalEvent();
  const foundation::Json plainEvent(typicalEvent());
  wayfern::bench::timeSideBySide(state, [&] { wayfern::logTelemetryEvent("task_completed", event); },
                        [&] { plainJsonRoundTripOf(plainEvent); });
  platform::replaceSharedAnalyticsCrashClient(nullptr);
}
BENCHMARK(logTelemetryEventAgainstAPlainRoundTrip);

}  // namespace
