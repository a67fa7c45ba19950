#include "app/shell/model/agent_runtime_failure_report.hpp"

#include <gtest/gtest.h>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"

namespace wayfern {
namespace {

TEST(AgentRuntimeFailureReport, FilesTheRuntimeStartFailureEventAndAnAgentRuntimeReport) {
  (void)CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline);
  const testing::ScopedRecordingClient client;
  const auto failure = VadedAppServerFailure::processExited(9);
  reportAgentRuntimeFailure(failure);
  ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline));

  const auto events = client->callsOf<testing::LoggedEvent>();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "agent_runtime_start_failed");
  const auto text = [&](const char* name) {
    const std::string* value = foundation::findString(events[0].parameters, name);
    return value ? *value : std::string("(absent)");
  };
  EXPECT_EQ(text("stage"), "runtime_start");
  EXPECT_EQ(text("surface"), "home");
  EXPECT_EQ(text("failure_code"), "processExited");
  EXPECT_EQ(text("failure_message"), failure.qualifiedText());

  const auto reports = client->callsOf<platform::NonFatalExceptionModel>();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].name.starts_with("ai.corvane.talvo.agent_runtime.")) << reports[0].name;
  EXPECT_NE(reports[0].reason.find(failure.qualifiedText()), std::string::npos) << reports[0].reason;
  EXPECT_FALSE(reports[0].returnAddresses.empty());
}

}  // namespace
}  // namespace wayfern
