// The office tools as the application composes them: a failed preparation reaches error telemetry.
#include "app/shell/composition/office_tools_composition.hpp"

#include <gtest/gtest.h>
#include <glib.h>

#include <chrono>

#include "app/agent_tools/office_tools/handle/office_tools_installation_handle.hpp"
#include "app/agent_tools/office_tools/tool/office_tools_dynamic_tool_dispatcher.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/application_locations.hpp"
#include "platform/environment.hpp"

namespace wayfern {
namespace {

TEST(OfficeToolsComposition, AFailedPreparationIsReportedToErrorTelemetryUnderItsOperation) {
  const testing::ScopedRecordingClient telemetry;
  // No data home: the installer cannot be made, so the run fails before anything is downloaded.
  const platform::ApplicationLocations locations(platform::Environment::of({}));
  foundation::SystemClock clock;
  foundation::BlockingExecutor blocking(1);
  OfficeToolsDynamicToolDispatcher tool;
  const auto handle = composeOfficeToolsInstallation(nullptr, tool,
                                                     {.executor = {},
                                                      .clock = &clock,
                                                      .blocking = &blocking,
                                                      .transfers = nullptr,
                                                      .resources = {},
                                                      .locations = &locations});
  handle->startInstallation(nullptr, "settings");
  const auto deadline = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
  while (handle->hasTask() && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  ASSERT_FALSE(handle->hasTask());
  ASSERT_EQ(handle->phase().kind, OfficeToolsInstallationPhase::Case::failed);

  ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline));
  const auto reports = telemetry->callsOf<platform::NonFatalExceptionModel>();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].name.find("office_tools_install"), std::string::npos) << reports[0].name;
  EXPECT_NE(reports[0].reason.find("startInstallation(using:trigger:)"), std::string::npos) << reports[0].reason;
  EXPECT_NE(reports[0].reason.find("Wayfern.OfficeToolsInstallationFailure.preparation"), std::string::npos)
      << reports[0].reason;
  endOfficeToolsInstallation(*handle);
}

}  // namespace
}  // namespace wayfern
