// A reported native call reaches the process's analytics client as one "computer_target_operation"
// event, naming the target application only when the engine knew it.
#include "app/agent_tools/computer_use/computer_target_operation_telemetry.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

TEST(ComputerTargetOperationTelemetryTest, LogsOneEventPerReportedCall) {
  const struct {
    const char* name;
    bool succeeded;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> applicationName;
    const char* expectedOutcome;
  } cases[] = {
      {"failed call on a known application", false, "org.example.Editor", "Editor", "failed"},
      {"succeeded call, application unknown", true, std::nullopt, std::nullopt, "succeeded"},
      {"bundle known, name unknown", true, "org.example.Viewer", std::nullopt, "succeeded"},
  };
  for (const auto& c : cases) {
    testing::ScopedRecordingClient analytics;
    ComputerTargetOperationTelemetry telemetry;
    telemetry.report({.threadID = *ThreadID::initValidatingAppServerValue("thread-1"),
                      .turnID = *AgentTurnID::initValidatingAppServerValue("turn-1"),
                      .method = "captureScreenshot",
                      .succeeded = c.succeeded,
                      .duration = std::chrono::milliseconds(1500),
                      .targetProcessID = 500,
                      .bundleIdentifier = c.bundleIdentifier,
                      .name = c.applicationName});
    const auto events = analytics->eventsWithoutStamps();
    ASSERT_EQ(events.size(), 1U) << c.name;
    EXPECT_EQ(events[0].name, "computer_target_operation") << c.name;
    const auto& parameters = events[0].parameters;
    EXPECT_EQ(*foundation::findString(parameters, "thread_id"), "thread-1") << c.name;
    EXPECT_EQ(*foundation::findString(parameters, "turn_id"), "turn-1") << c.name;
    EXPECT_EQ(*foundation::findString(parameters, "tool_name"), "captureScreenshot") << c.name;
    EXPECT_EQ(*foundation::findString(parameters, "tool_family"), "computer") << c.name;
    EXPECT_EQ(*foundation::findString(parameters, "outcome"), c.expectedOutcome) << c.name;
    EXPECT_NE(foundation::findMember(parameters, "duration_ms"), nullptr) << c.name;
    for (const char* key : {"app_bundle_id", "target_app_bundle_id"}) {
      const auto* value = foundation::findString(parameters, key);
      EXPECT_EQ(value ? std::optional<std::string>(*value) : std::nullopt, c.bundleIdentifier) << c.name << " " << key;
    }
    for (const char* key : {"app_name", "target_app_name"}) {
      const auto* value = foundation::findString(parameters, key);
      EXPECT_EQ(value ? std::optional<std::string>(*value) : std::nullopt, c.applicationName) << c.name << " " << key;
    }
  }
}

}  // namespace
}  // namespace wayfern
