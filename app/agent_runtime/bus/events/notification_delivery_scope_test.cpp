#include "app/agent_runtime/bus/events/notification_delivery_scope.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/json_value.hpp"

namespace wayfern {
namespace {

TEST(NotificationDeliveryScopeTest, TheParamsThreadIdentifierDecides) {
  const auto thread = AgentRuntimeDeliveryScope::thread(ThreadID::initValidatingAppServerValue("thread-1").value());
  struct Case {
    std::optional<std::string> params;  // none: a notification without params
    std::expected<AgentRuntimeDeliveryScope, AgentRuntimeRoutingFailure> expected;
  };
  const std::vector<Case> cases = {
      {R"({"threadId": "thread-1", "turn": {}})", thread},
      {R"({"threadId": ""})", std::unexpected(AgentRuntimeRoutingFailure::emptyThreadIdentifier("item/started"))},
      {R"({"threadId": 7})", AgentRuntimeDeliveryScope::runtime()},
      {R"({"threadId": null})", AgentRuntimeDeliveryScope::runtime()},
      {R"({"thread": {"id": "thread-1"}})", AgentRuntimeDeliveryScope::runtime()},
      {R"(["thread-1"])", AgentRuntimeDeliveryScope::runtime()},
      {std::nullopt, AgentRuntimeDeliveryScope::runtime()},
  };
  for (const auto& c : cases) {
    const auto params = c.params ? std::optional(testing::jsonValue(*c.params)) : std::nullopt;
    EXPECT_EQ(notificationDeliveryScope("item/started", params), c.expected) << c.params.value_or("no params");
  }
}

}  // namespace
}  // namespace wayfern
