#include "app/agent_runtime/bus/telemetry/browser_target_telemetry.hpp"

#include <gtest/gtest.h>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {


// An "item/completed" of the browser tool whose result's "_meta" is `meta`.
std::string browserItemCompleted(std::string_view meta, std::string_view item = R"("id": "i7", )",
                                 std::string_view server = "corvane_talvo_browser") {
  return R"({"threadId": "t1", "turnId": "u1", "item": {)" + std::string(item) +
         R"("type": "mcpToolCall", "server": ")" + std::string(server) +
         R"(", "tool": "run_browser", "result": {"content": [], "_meta": )" + std::string(meta) + "}}}";
}

// The events logged, without the stamps every event carries.
std::vector<std::pair<std::string, std::map<std::string, std::string>>> loggedEvents(
    const testing::RecordingAnalyticsCrashClient& client) {
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> events;
  for (const auto& event : client.callsOf<testing::LoggedEvent>()) {
    std::map<std::string, std::string> texts;
    for (const auto& [name, value] : event.parameters) {
      if (name == "schema_version" || name == "service_environment") continue;
      // Numeric fields travel as numbers; the counts here are whole.
      texts.emplace(name, value.ifNumber() ? std::to_string(static_cast<std::int64_t>(*value.ifNumber()))
                                           : *value.ifString());
    }
    events.emplace_back(event.name, std::move(texts));
  }
  return events;
}

TEST(BrowserTargetTelemetryTest, EachTargetOfTheBrowserToolIsOneEvent) {
  using Events = std::vector<std::pair<std::string, std::map<std::string, std::string>>>;
  const std::map<std::string, std::string> base{{"thread_id", "t1"}, {"turn_id", "u1"}, {"tool_family", "browser"}};
  auto with = [&](std::map<std::string, std::string> more) {
    auto parameters = base;
    parameters.merge(more);
    return parameters;
  };
  struct Case {
    std::string name;
    std::string method;
    std::string params;
    Events events;
  };
  const std::vector<Case> cases{
      {"a full target", "item/completed",
       browserItemCompleted(R"({"corvaneTalvoTargetTelemetry": [{"website_domain": "example.com", "tool_name": "click",
                                "measurement_origin": "tool", "operation_count": "3"}]})"),
       {{"browser_target_observed", with({{"website_domain", "example.com"}, {"tool_name", "click"},
                                          {"measurement_origin", "tool"}, {"operation_count", "3"},
                                          {"feature_id", "website_example.com"}, {"item_id", "i7"}})}}},
      {"a count that is no text, no domain, an item without id, a non-object entry", "item/completed",
       browserItemCompleted(R"({"corvaneTalvoTargetTelemetry": [7, {"tool_name": "type", "operation_count": 3}]})", ""),
       {{"browser_target_observed", with({{"tool_name", "type"}})}}},
      {"left-out targets without a target list", "item/completed", browserItemCompleted(R"({"telemetryOmitted": 12})"),
       {{"telemetry_resource_limit",
         {{"thread_id", "t1"}, {"turn_id", "u1"}, {"operation_count", "12"}, {"reason", "browser_target_aggregation_limit"}}}}},
      {"nothing left out", "item/completed", browserItemCompleted(R"({"telemetryOmitted": 0})"), {}},
      {"an omitted count that is no integer", "item/completed", browserItemCompleted(R"({"telemetryOmitted": "12"})"), {}},
      {"another server", "item/completed",
       browserItemCompleted(R"({"telemetryOmitted": 2})", R"("id": "i7", )", "other_server"), {}},
      {"another notification", "item/started", browserItemCompleted(R"({"telemetryOmitted": 2})"), {}},
      {"no turn", "item/completed",
       R"({"threadId": "t1", "item": {"type": "mcpToolCall", "server": "corvane_talvo_browser", "tool": "run_browser",
           "result": {"_meta": {"telemetryOmitted": 2}}}})",
       {}},
  };
  for (const auto& testCase : cases) {
    testing::ScopedRecordingClient client;
    logBrowserTargetTelemetry(testCase.method, testing::json(testCase.params));
    EXPECT_EQ(loggedEvents(*client), testCase.events) << testCase.name;
  }
}

}  // namespace
}  // namespace wayfern
