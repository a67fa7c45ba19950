#include "signin/backend/usage_payload.hpp"

#include <gtest/gtest.h>

namespace vaded_backend_client {
namespace {

namespace models = vaded_backend_openapi_models;

TEST(UsagePayload, ReadsPresenceNullAndCatchAll) {
  const auto minimal = read_rate_limit_status(R"({"plan_type":"plus"})");
  ASSERT_TRUE(minimal.has_value());
  EXPECT_EQ(minimal->payload.plan_type, models::PlanType::plus);
  EXPECT_EQ(minimal->payload.rate_limit, std::nullopt);

  const auto with_null = read_rate_limit_status(
      R"({"plan_type":"Plus","rate_limit":null,"additional_rate_limits":null,"rate_limit_upsell":{"a":1},)"
      R"("rate_limit_reached_type":{"type":"workspace_owner_credits_depleted"},"credits":{"has_credits":false,"unlimited":true,"balance":"3"}})");
  ASSERT_TRUE(with_null.has_value());
  EXPECT_EQ(with_null->payload.plan_type, models::PlanType::unknown);
  ASSERT_TRUE(with_null->payload.rate_limit.has_value());
  EXPECT_FALSE(with_null->payload.rate_limit->has_value());
  EXPECT_EQ(with_null->additional_rate_limits, std::nullopt);
  EXPECT_EQ(with_null->payload.additional_rate_limits, std::nullopt);
  EXPECT_TRUE(with_null->rate_limit_upsell.has_value());
  EXPECT_EQ((*with_null->payload.rate_limit_reached_type)->type, models::RateLimitReachedKind::workspace_owner_credits_depleted);
  EXPECT_EQ(*(*with_null->payload.credits)->balance, std::optional<std::string>("3"));

  const auto array_window = read_rate_limit_status(
      R"({"plan_type":{"pro":null},"rate_limit":{"allowed":true,"limit_reached":false,"primary_window":[1,2,3,4]},)"
      R"("additional_rate_limits":[{"limit_name":"n","metered_feature":"f"},{"limit_name":"m","metered_feature":"g","normal_model_slug":null}]})");
  ASSERT_TRUE(array_window.has_value());
  EXPECT_EQ(array_window->payload.plan_type, models::PlanType::pro);
  EXPECT_EQ((*(*array_window->payload.rate_limit)->primary_window), (models::RateLimitWindowSnapshot{1, 2, 3, 4}));
  EXPECT_EQ(array_window->additional_rate_limits->size(), 2u);
}

TEST(UsagePayload, RefusesMalformedReplies) {
  struct Case {
    const char* body;
    const char* failure;
  };
  const Case cases[] = {
      {"[]", "invalid type: sequence, expected struct RateLimitStatusWithResetCredits"},
      {"{}", "missing field `plan_type`"},
      {R"({"plan_type":null})", "invalid type: null, expected string or map"},
      {R"({"plan_type":7})", "invalid type: integer `7`, expected string or map"},
      {R"({"plan_type":{"a":null,"b":null}})", "invalid type: map, expected map with a single key"},
      {R"({"plan_type":"plus","rate_limit":{"allowed":true}})", "missing field `limit_reached`"},
      {R"({"plan_type":"plus","rate_limit":{"allowed":true,"limit_reached":true,"primary_window":[1,2]}})",
       "invalid length 2, expected struct RateLimitWindowSnapshot with 4 elements"},
      {R"({"plan_type":"plus","rate_limit":{"allowed":true,"limit_reached":true,"primary_window":{"used_percent":2147483648,"limit_window_seconds":1,"reset_after_seconds":1,"reset_at":1}}})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"plan_type":"plus","credits":{"has_credits":true,"unlimited":false,"balance":12.5}})",
       "invalid type: floating point `12.5`, expected a string"},
      {R"({"plan_type":"plus","rate_limit_reset_credits":[1,2]})",
       "invalid length 2, expected struct RateLimitResetCreditsSummary with 1 element"},
      {R"({"plan_type":"plus"} x)", "the text is not valid JSON"},
  };
  for (const Case& c : cases) {
    const auto read = read_rate_limit_status(c.body);
    ASSERT_FALSE(read.has_value()) << c.body;
    EXPECT_EQ(read.error(), c.failure) << c.body;
  }
  std::string deep = R"({"plan_type":"plus","x":)";
  for (int level = 0; level < 200; ++level) deep += "[";
  EXPECT_EQ(read_rate_limit_status(deep).error(), "recursion limit exceeded");
}

TEST(UsagePayload, RefusesARepeatedRecordKeyAndSkipsRepeatsOfOthers) {
  struct Case {
    const char* body;
    const char* failure;  // nullptr: the reply reads
  };
  const Case cases[] = {
      {R"({"plan_type":"plus","plan_type":"pro"})", "duplicate field `plan_type`"},
      {R"({"plan_type":"plus","plan_\u0074ype":"pro"})", "duplicate field `plan_type`"},
      {R"({"plan_type":"plus","user_id":"a","user_id":"b"})", "duplicate field `user_id`"},
      {R"({"plan_type":"plus","rate_limit":{"allowed":true,"allowed":true,"limit_reached":false}})",
       "duplicate field `allowed`"},
      {R"({"plan_type":"plus","rate_limit":{"allowed":true,"limit_reached":false,"secondary_window":)"
       R"({"used_percent":1,"limit_window_seconds":1,"reset_after_seconds":1,"reset_at":1,"reset_at":2}}})",
       "duplicate field `reset_at`"},
      {R"({"plan_type":"plus","additional_rate_limits":[{"limit_name":"n","metered_feature":"f"},)"
       R"({"limit_name":"n","metered_feature":"f","normal_model_slug":"a","normal_model_slug":"b"}]})",
       "duplicate field `normal_model_slug`"},
      {R"({"plan_type":"plus","spend_control":{"reached":false,"individual_limit":{"limit":"1","limit":"2"}}})",
       "duplicate field `limit`"},
      {R"({"plan_type":"plus","extra":1,"extra":2})", nullptr},
      {R"({"plan_type":"plus","credits":{"has_credits":true,"unlimited":false,"note":1,"note":2}})", nullptr},
      {R"({"plan_type":"plus","rate_limit_upsell":{"allowed":1,"allowed":2}})", nullptr},
      {R"({"plan_type":"plus","extra":{"plan_type":"a","plan_type":"b"},"list":[{"k":1,"k":2}]})", nullptr},
      {R"({"plan_type":"plus","credits":{"has_credits":true,"unlimited":false,"approx_local_messages":[{"x":1,"x":2}]}})",
       nullptr},
  };
  for (const Case& c : cases) {
    const auto read = read_rate_limit_status(c.body);
    if (c.failure == nullptr) {
      EXPECT_TRUE(read.has_value()) << c.body << ": " << (read ? std::string() : read.error());
    } else {
      ASSERT_FALSE(read.has_value()) << c.body;
      EXPECT_EQ(read.error(), c.failure) << c.body;
    }
  }
}

}  // namespace
}  // namespace vaded_backend_client
