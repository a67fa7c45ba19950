// Redaction of a telemetry event and of long report details, each against a plain JSON parse-and-write
// round trip of the same map measured in the same run. The goals: a 20-field event costs a small
// multiple of its round trip, and a detail twice as long costs at most 2.3 times as much (linear time).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/json/json_text.hpp"

namespace {

// A failure event as the telemetry pipeline serialises its parameters: twenty fields, one of them a
// failure message that carries an authorization header.
std::string telemetryEvent() {
  return R"({"app_version":"1.4.2","attachment_count":2,"diagnostic_id":"5B0E8C1A-7F2D-4E3B-9A61-0C2D3E4F5A6B",)"
         R"("duration_ms":1834,"endpoint":"/api/v1/app/feedback/v2","event_id":"evt_0123456789abcdef",)"
         R"("exit_code":0,"failure_category":"network","failure_code":"url_error_-1001",)"
         R"("failure_message":"request failed: Authorization: Bearer eyJhbGciOi.eyJzdWIi.c2lnbmF0dXJl; status=504",)"
         R"("failure_stage":"submit","language":"zh-Hans","model":"corvane-large-2","operation":"feedback_submit",)"
         R"("outcome":"failed","retry_count":1,"schema_version":4,"service_environment":"production",)"
         R"("surface":"conversation","thread_id":"thr_0123456789abcdef","turn_id":"turn_42"})";
}

// Log lines of a failure report, one in eight with something to mask.
std::string reportDetail(std::size_t bytes) {
  static const std::string lines[] = {
      "2026-03-04T13:05:07Z INFO request_id=r-8812 GET https://api.example.test/v1/items?page=3 status=200 12ms\n",
      "2026-03-04T13:05:08Z WARN retrying upload of part 17 after a reset connection (attempt 2 of 3)\n",
      "2026-03-04T13:05:08Z DEBUG Cookie: sid=Zx81kq0a; theme=dark; HTTP/1.1 502 Bad Gateway\n",
      "2026-03-04T13:05:09Z INFO tool call finished in 844 ms with 3 files changed under the project\n",
      "2026-03-04T13:05:09Z ERROR model service answered: {\"error\":{\"code\":429,\"message\":\"rate limited\"}}\n",
      "2026-03-04T13:05:10Z INFO wrote /home/ann/project/build/output.log (18 KiB) for ann@example.test\n",
      "2026-03-04T13:05:10Z DEBUG session resumed; 12 items in the queue, 0 pending approvals\n",
      "2026-03-04T13:05:11Z INFO callback https://auth.example.test/cb?code=Q9x81&state=ab12 accepted\n",
  };
  std::string detail;
  for (std::size_t index = 0; detail.size() < bytes; ++index) detail += lines[index % 8];
  detail.resize(bytes);
  return R"({"diagnostic_id":"5B0E8C1A-7F2D-4E3B-9A61-0C2D3E4F5A6B","operation":"relay_stream","detail":)" +
         foundation::writeJson(foundation::Json(detail)).value() + "}";
}

const std::string& eventText() {
  static const std::string text = telemetryEvent();
  return text;
}

const std::string& detailText(std::size_t mebibytes) {
  static const std::string one = reportDetail(1u << 20);
  static const std::string two = reportDetail(2u << 20);
  return mebibytes == 1 ? one : two;
}

void roundTripOnce(const std::string& text) {
  auto value = foundation::readJson(text);
  if (!value) std::abort();  // the samples are valid: a failure means the benchmark measures nothing
  auto written = foundation::writeJson(*value);
  benchmark::DoNotOptimize(written);
}

void redactOnce(const std::string& text, bool secretsOnly) {
  auto redacted = wayfern::redactSensitiveText(text, secretsOnly);
  benchmark::DoNotOptimize(redacted);
}

// Secret masking of a typical event against the plain round trip of the same text.
void RedactEventAgainstItsRoundTrip(benchmark::State& state) {
  wayfern::bench::timeSideBySide(state, [] { redactOnce(eventText(), true); }, [] { roundTripOnce(eventText()); });
}

// Linear time: the 2 MiB detail against the 1 MiB one, side by side (the ratio is at most 2.3).
void RedactFullDetail2MiBAgainst1MiB(benchmark::State& state) {
  wayfern::bench::timeSideBySide(state, [] { redactOnce(detailText(2), false); }, [] { redactOnce(detailText(1), false); });
}

// The same for the plain JSON round trip of those details.
void RoundTripDetail2MiBAgainst1MiB(benchmark::State& state) {
  wayfern::bench::timeSideBySide(state, [] { roundTripOnce(detailText(2)); }, [] { roundTripOnce(detailText(1)); });
}

}  // namespace

BENCHMARK(RedactEventAgainstItsRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(RedactFullDetail2MiBAgainst1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(RoundTripDetail2MiBAgainst1MiB)->Unit(benchmark::kMillisecond);
