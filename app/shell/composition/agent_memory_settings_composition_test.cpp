// The memory settings as the application composes them: a failed refresh reaches error telemetry.
#include "app/shell/composition/agent_memory_settings_composition.hpp"

#include <gtest/gtest.h>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "platform/main_loop/testing/main_loop_wait.hpp"

namespace wayfern {
namespace {

TEST(AgentMemorySettingsComposition, ARefreshThatMetTheBusIsReportedAsTheBusFailureUnderItsFeature) {
  const testing::ScopedRecordingClient telemetry;
  foundation::SystemClock clock;
  foundation::BlockingExecutor blocking(1);
  // No bus composed: the refresh fails with the runtime's unavailable bus.
  const auto handle = composeAgentMemorySettings(AgentRuntimeService(), std::nullopt, clock, blocking);
  foundation::spawnTask(GLibMainContextExecutor{}, handle->refresh(), "memory settings refresh under test");
  platform::testing::runMainLoopUntil([&] { return handle->phase().kind == AgentMemorySettingsPhase::Kind::failed; });
  ASSERT_EQ(handle->phase().kind, AgentMemorySettingsPhase::Kind::failed);
  ASSERT_EQ(handle->phase().failure, AgentMemorySettingsFailure::runtime(AgentRuntimeBusFailure::runtimeUnavailable()));

  ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline));
  const auto reports = telemetry->callsOf<platform::NonFatalExceptionModel>();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].name.starts_with("ai.corvane.talvo.memory_settings.")) << reports[0].name;
  EXPECT_NE(reports[0].reason.find("refresh()"), std::string::npos) << reports[0].reason;
  EXPECT_TRUE(reports[0].reason.starts_with("Wayfern.AgentRuntimeBusFailure.runtimeUnavailable")) << reports[0].reason;
}

}  // namespace
}  // namespace wayfern
