#include "app/conversation/page_bridge/delivery/conversation_operation_failure_report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"

namespace wayfern {
namespace {

using WebItemFailure = ConversationWebItemFailure;
using SetupCase = ConversationBrowserConnectionSetupFailure::Case;
using testing::kIdleDeadline;
using testing::ScopedRecordingClient;

WebItemFailure endedBrowserSetup(SetupCase kind) {
  ConversationBrowserConnectionSetupFailure failure;
  failure.kind = kind;
  return WebItemFailure::browserConnectionSetup(std::move(failure));
}

WebItemFailure firstMessageMeetingTheBus(AgentRuntimeBusFailure bus) {
  ConversationFirstMessageCoordinatorFailure failure;
  failure.kind = ConversationFirstMessageCoordinatorFailure::Case::runtime;
  failure.busFailure = std::move(bus);
  return WebItemFailure::firstMessage(std::move(failure));
}

// The first line of each report the error telemetry client received: the error's qualified form.
std::vector<std::string> conversationReportsOf(const WebItemFailure& failure) {
  const ScopedRecordingClient client;
  reportConversationOperationFailure(failure, "deliver");
  EXPECT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(kIdleDeadline));
  std::vector<std::string> reports;
  for (const auto& model : client->callsOf<platform::NonFatalExceptionModel>()) {
    EXPECT_TRUE(model.name.starts_with("ai.corvane.talvo.conversation_feature.")) << model.name;
    reports.push_back(model.reason.substr(0, model.reason.find('\n')));
  }
  return reports;
}

TEST(ConversationOperationFailureReport, FollowsTheRulesOfEveryUserFacingOperation) {
  const auto unavailable = AgentRuntimeBusFailure::runtimeUnavailable();
  const auto deadline = AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod::turnStart, true);
  const std::string busUnavailable = "Wayfern.AgentRuntimeBusFailure." + unavailable.diagnosticCode();
  struct Row {
    const char* name;
    WebItemFailure failure;
    std::vector<std::string> expected;
  };
  const std::vector<Row> cases = {
      {"a browser setup the person cancelled", endedBrowserSetup(SetupCase::cancelled), {}},
      {"a browser setup superseded by another", endedBrowserSetup(SetupCase::requestNoLongerActive), {}},
      {"a browser setup already running", endedBrowserSetup(SetupCase::operationAlreadyInProgress), {}},
      {"a first message that met the bus, reported as the bus failure", firstMessageMeetingTheBus(unavailable),
       {busUnavailable}},
      {"a first message that met the bus's deadline", firstMessageMeetingTheBus(deadline), {}},
      {"a bare bus failure", WebItemFailure::runtime(unavailable), {busUnavailable}},
      {"a stale document", WebItemFailure(WebItemFailure::Case::documentNotCurrent), {}},
  };
  for (const auto& row : cases) EXPECT_EQ(conversationReportsOf(row.failure), row.expected) << row.name;
}

}  // namespace
}  // namespace wayfern
