#include "app/agent_runtime/bus/telemetry/agent_runtime_error_reporting_queue_reporter.hpp"

#include <gtest/gtest.h>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"

namespace wayfern {
namespace {

TEST(AgentRuntimeErrorReportingQueueReporter, ReportsReachTheCrashReporterRedacted) {
  const testing::ScopedRecordingClient client;
  agentRuntimeErrorReportingQueueReporter()(
      {"runtime_error", "runtime_error", R"({"message":"Authorization: Bearer sk-live-123456789"})",
       {{"threadId", "thr_1"}, {"method", "error"}}});
  ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline));
  const auto models = client->callsOf<platform::NonFatalExceptionModel>();
  ASSERT_EQ(models.size(), 1u);
  EXPECT_NE(models[0].name.find("runtime_error"), std::string::npos) << models[0].name;
  EXPECT_NE(models[0].reason.find("thr_1"), std::string::npos) << models[0].reason;
  EXPECT_EQ(models[0].reason.find("sk-live-123456789"), std::string::npos) << "a credential left in clear";
  EXPECT_FALSE(models[0].returnAddresses.empty());
}

}  // namespace
}  // namespace wayfern
