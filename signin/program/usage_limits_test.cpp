#include "signin/program/usage_limits.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "foundation/json/json_text.hpp"

namespace corvane_talvo_vodidud_login {
namespace {

TEST(RateLimitsJSONTest, KeysNullsAndTheLeftOutModelSlug) {
  vaded_backend_client::RateLimitSnapshot main;
  main.limit_id = "vaded";
  main.primary = vaded_backend_client::RateLimitWindow{std::numeric_limits<double>::quiet_NaN(), 300, 1700000000};
  main.credits = vaded_backend_client::CreditsSnapshot{true, false, std::nullopt};
  main.plan_type = "plus";
  vaded_backend_client::RateLimitSnapshot extra;
  extra.limit_id = "fast";
  extra.normal_model_slug = "fast-1";
  extra.primary = vaded_backend_client::RateLimitWindow{12.5, std::nullopt, std::nullopt};
  const auto array = rate_limits_json({main, extra});
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(*foundation::writeJson(foundation::Json(*array)),
            R"([{"credits":{"balance":null,"has_credits":true,"unlimited":false},"individual_limit":null,"limit_id":"vaded",)"
            R"("limit_name":null,"plan_type":"plus","primary":{"resets_at":1700000000,"used_percent":null,"window_minutes":300},)"
            R"("rate_limit_reached_type":null,"secondary":null,"spend_control_reached":null},)"
            R"({"credits":null,"individual_limit":null,"limit_id":"fast","limit_name":null,"normal_model_slug":"fast-1",)"
            R"("plan_type":null,"primary":{"resets_at":null,"used_percent":12.5,"window_minutes":null},)"
            R"("rate_limit_reached_type":null,"secondary":null,"spend_control_reached":null}])");
}

}  // namespace
}  // namespace corvane_talvo_vodidud_login
