#include "app/account/relay_supervision/relay_failure_reporting.hpp"

#include <gtest/gtest.h>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"

namespace wayfern {
namespace {

ResponsesRelayDiagnostic relayRequestRecord() {
  ResponsesRelayDiagnostic record;
  record.schemaVersion = 1;
  record.kind = "request";
  record.occurredAt = "2026-12-17T10:00:00Z";
  record.outcome = "upstream_read_error";
  record.threadId = "thread-1";
  record.model = "nlm-6-astra";
  return record;
}

TEST(RelayFailureEvidenceText, SummarisesTheObservationAheadOfTheEvidence) {
  auto cancelled = relayRequestRecord();
  cancelled.requestCancelled = true;
  cancelled.readError = "connection reset";
  cancelled.writeError = "";
  auto upstream = relayRequestRecord();
  upstream.upstreamErrorCode = "server_error";
  upstream.upstreamErrorMessage = "try again";
  auto overflow = relayRequestRecord();
  overflow.kind = "overflow";
  overflow.outcome.reset();
  auto withoutOutcome = relayRequestRecord();
  withoutOutcome.outcome.reset();
  const std::vector<std::pair<ResponsesRelayDiagnostic, std::string>> cases = {
      {cancelled, "Relay observation: upstream_read_error\nRequest cancellation observed: true\nRead error: connection reset"},
      {upstream, "Relay observation: upstream_read_error\nUpstream code: server_error\nUpstream message: try again"},
      {overflow, "Relay observation: diagnostic_records_dropped"},
      {withoutOutcome, "Relay observation: relay_record_without_outcome"},
  };
  for (const auto& [record, lines] : cases) {
    const ResponsesRelayDiagnosticEvidence evidence{record};
    EXPECT_EQ(relayFailureEvidenceText(evidence), lines + "\n\nRelay evidence:\n" + evidence.jsonText());
  }
  const ResponsesRelayDiagnosticEvidence drained{
      ResponsesRelayDiagnosticChannelFailure::of(ResponsesRelayDiagnosticChannelFailure::Case::drainLimitReached)};
  EXPECT_EQ(relayFailureEvidenceText(drained), R"({"code":"diagnostic_drain_limit_reached"})");
  EXPECT_EQ(relayFailureCode(drained), "diagnostic_drain_limit_reached");
}

TEST(ReportRelayFailureEvidence, RecordsOneRelayStreamReportWithTheEvidenceAttributes) {
  const testing::ScopedRecordingClient client;
  const ResponsesRelayDiagnosticEvidence evidence{relayRequestRecord()};
  reportRelayFailureEvidence(evidence);
  ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline));
  const auto models = client->callsOf<platform::NonFatalExceptionModel>();
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].name, "ai.corvane.talvo.relay_stream.1");
  EXPECT_TRUE(models[0].reason.starts_with("Relay observation: upstream_read_error\n\nRelay evidence:\n{")) << models[0].reason;
  for (const auto* line : {R"("failure_code" : "upstream_read_error")", R"("error_category" : "relay_stream")",
                           R"("context_source" : "responses_relay")", R"("context_threadId" : "thread-1")",
                           R"("context_model_id" : "nlm-6-astra")"}) {
    EXPECT_NE(models[0].reason.find(line), std::string::npos) << line << "\n" << models[0].reason;
  }
  EXPECT_FALSE(models[0].returnAddresses.empty());
}

}  // namespace
}  // namespace wayfern
