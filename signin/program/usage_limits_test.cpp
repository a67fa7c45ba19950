#include "signin/program/usage_limits.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "signin/agent_identity/testing/ed25519_test_key.hpp"
#include "signin/credentials/vaded_auth.hpp"
#include "signin/http/await_result.hpp"
#include "signin/http/vodidud_hosts.hpp"
#include "signin/oauth/service_endpoints.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/vodidud_backend/vodidud_backend_stand_in.hpp"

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

// The usage request as the program sends it: to the built-in backend, which the test connect-to table
// sends to the stand-in under its own name.
class UsageRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string host(vaded_http_client::vodidud_primary_host());
    ::setenv("CORVANE_TALVO_TEST_CONNECT_TO", (host + ":443:127.0.0.1:" + std::to_string(backend_.port())).c_str(), 1);
    ::setenv("VADED_CA_CERTIFICATE", stand_ins::testCaCertificate().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("CORVANE_TALVO_TEST_CONNECT_TO");
    ::unsetenv("VADED_CA_CERTIFICATE");
  }

  // The stand-in's request headers of one usage run with this credential.
  stand_ins::StandInRequest usage_request_with(const vaded_login::auth::VadedAuth& credential) {
    const auto limits = vaded_http_client::await_result(
        fetch_rate_limits(credential, std::string(vaded_login::vodidud_backend_base_url()), clock_));
    EXPECT_TRUE(limits.has_value());
    return backend_.requests().back();
  }

  stand_ins::VodidudBackendStandIn backend_{cookie_setting_script()};
  foundation::VirtualClock clock_;

 private:
  static stand_ins::UsageScript cookie_setting_script() {
    stand_ins::UsageScript script = stand_ins::UsageScript::standard();
    script.answers.front().response.headers.emplace_back("Set-Cookie", "__cf_bm=edge-1; Path=/; Secure");
    return script;
  }
};

TEST_F(UsageRequestTest, TheBackendsEdgeCookieComesBackOnTheNextRequest) {
  const vaded_login::auth::VadedAuth credential(vaded_login::auth::ApiKeyAuth{"api-key"});
  EXPECT_EQ(usage_request_with(credential).header("cookie"), std::nullopt);
  EXPECT_EQ(usage_request_with(credential).header("cookie"), "__cf_bm=edge-1");
}

TEST_F(UsageRequestTest, AnAgentIdentityAssertsItsTask) {
  auto record = std::make_shared<vaded_login::auth::storage::AgentIdentityAuthRecord>();
  record->agent_runtime_id = "runtime-1";
  record->agent_private_key = vaded_agent_identity::testing::new_ed25519_pkcs8_base64();
  record->account_id = "account-1";
  record->task_id = "task-1";
  record->vodidud_account_is_fedramp = true;
  const vaded_login::auth::VadedAuth credential(vaded_login::auth::AgentIdentityAuth{record});
  const stand_ins::StandInRequest request = usage_request_with(credential);
  const std::string authorization = request.header("authorization").value_or("");
  ASSERT_TRUE(authorization.starts_with("AgentAssertion ")) << authorization;
  const auto envelope = foundation::readJson(
      foundation::base64URLDecode(std::string_view(authorization).substr(15)).value_or(""));
  ASSERT_TRUE(envelope.has_value());
  EXPECT_EQ(*foundation::findString(*envelope->ifObject(), "task_id"), "task-1");
  EXPECT_EQ(request.header("vodidud-account-id"), "account-1");
  EXPECT_EQ(request.header("x-dovuve-fedramp"), "true");
}

}  // namespace
}  // namespace corvane_talvo_vodidud_login
