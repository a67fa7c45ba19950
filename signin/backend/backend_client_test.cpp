#include "signin/backend/backend_client.hpp"

#include <gtest/gtest.h>

#include "foundation/concurrency/virtual_clock.hpp"
#include "signin/http/await_result.hpp"
#include "signin/http/pac_evaluation.hpp"
#include "signin/http/status_text.hpp"
#include "signin/http/vodidud_hosts.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/vodidud_backend/vodidud_backend_stand_in.hpp"

namespace vaded_backend_client {
namespace {

using stand_ins::StandInResponse;
using vaded_http_client::await_result;

// Every URL direct: no system settings, no proxy variables.
class DirectSettings final : public vaded_http_client::SystemProxySettingsSource {
 public:
  std::optional<std::vector<vaded_http_client::SystemProxyEntry>> proxies_for_url(const std::string&) override {
    return std::vector<vaded_http_client::SystemProxyEntry>{};
  }
};

class BackendClientTest : public ::testing::Test {
 protected:
  vaded_http_client::HttpClientFactory factory() const {
    return {true,
            std::make_shared<vaded_http_client::SystemProxyResolver>(
                std::make_shared<DirectSettings>(), std::make_shared<vaded_http_client::RelayPacEvaluator>(), clock),
            platform::Environment::of({{"VADED_CA_CERTIFICATE", stand_ins::testCaCertificate()}})};
  }
  Client client(const stand_ins::VodidudBackendStandIn& backend, vaded_model_provider::AuthProviderSource credential) const {
    Client made = Client::from_auth("https://127.0.0.1:" + std::to_string(backend.port()) + "/backend-api/", credential,
                                    factory(), "corvane-talvo/1.0 (Linux) unknown");
    return made;
  }

  foundation::VirtualClock clock;
  vaded_model_provider::AuthProviderSource bearer{"vodidud", "access-token", "account-1", true};
};

TEST_F(BackendClientTest, ReadsTheUsageSnapshotsWithTheCredentialsHeaders) {
  stand_ins::UsageScript script = stand_ins::UsageScript::standard();
  script.answers.front().response.body =
      R"({"plan_type":"education","rate_limit":{"allowed":true,"limit_reached":false,)"
      R"("primary_window":{"used_percent":42,"limit_window_seconds":61,"reset_after_seconds":5,"reset_at":100},"secondary_window":null},)"
      R"("credits":{"has_credits":true,"unlimited":false,"balance":null},"rate_limit_reached_type":{"type":"something_new"},)"
      R"("additional_rate_limits":[{"limit_name":"Extra","metered_feature":"extra_feature","normal_model_slug":"model-x",)"
      R"("rate_limit":{"allowed":true,"limit_reached":true,"primary_window":{"used_percent":100,"limit_window_seconds":0,)"
      R"("reset_after_seconds":0,"reset_at":0}}}],"unrelated":[1,2]})";
  stand_ins::VodidudBackendStandIn backend(script);
  Client usage = client(backend, bearer);
  usage.set_account_id("account-2");
  const auto snapshots = await_result(usage.get_rate_limits_many());
  ASSERT_TRUE(snapshots.has_value()) << snapshots.error();
  ASSERT_EQ(snapshots->size(), 2u);
  const RateLimitSnapshot& main = (*snapshots)[0];
  EXPECT_EQ(main.limit_id, "vaded");
  EXPECT_EQ(main.plan_type, "edu");
  EXPECT_EQ(main.primary, (RateLimitWindow{42.0, 2, 100}));
  EXPECT_EQ(main.secondary, std::nullopt);
  EXPECT_EQ(main.credits, (CreditsSnapshot{true, false, std::nullopt}));
  EXPECT_EQ(main.rate_limit_reached_type, std::nullopt);
  const RateLimitSnapshot& extra = (*snapshots)[1];
  EXPECT_EQ(extra.limit_id, "extra_feature");
  EXPECT_EQ(extra.limit_name, "Extra");
  EXPECT_EQ(extra.normal_model_slug, "model-x");
  EXPECT_EQ(extra.plan_type, "edu");
  EXPECT_EQ(extra.primary, (RateLimitWindow{100.0, std::nullopt, 0}));

  const auto request = backend.requests().back();
  EXPECT_EQ(request.target, "/backend-api/wham/usage");
  EXPECT_EQ(request.header("authorization"), "Bearer access-token");
  EXPECT_EQ(request.header("vodidud-account-id"), "account-2");
  EXPECT_EQ(request.header("x-dovuve-fedramp"), "true");
  EXPECT_EQ(request.header("user-agent"), "corvane-talvo/1.0 (Linux) unknown");
}

TEST_F(BackendClientTest, FailuresCarryStatusContentTypeAndBody) {
  struct Case {
    const char* name;
    StandInResponse response;
    std::string failure_suffix;  // after the URL
  };
  const Case cases[] = {
      {"rate limited", {.status = 429, .headers = {{"Content-Type", "text/plain"}}, .body = "slow down"},
       " failed: 429 Too Many Requests; content-type=text/plain; body=slow down"},
      {"empty body", {.status = 200, .headers = {}, .body = ""},
       ": EOF while parsing a value; content-type=; body="},
      {"missing plan", {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = "{}"},
       ": missing field `plan_type`; content-type=application/json; body={}"},
      {"error answer cut in its body",
       {.status = 503, .headers = {{"Content-Type", "text/plain"}}, .chunks = {stand_ins::StandInChunk{"try ag"}},
        .streamEnd = stand_ins::StandInStreamEnd::dropConnection},
       " failed: 503 Service Unavailable; content-type=text/plain; body="},
      {"success answer cut in its body",
       {.status = 200, .headers = {{"Content-Type", "application/json"}}, .chunks = {stand_ins::StandInChunk{"{\"plan"}},
        .streamEnd = stand_ins::StandInStreamEnd::dropConnection},
       ": EOF while parsing a value; content-type=application/json; body="},
      {"float percent", {.status = 200, .body = R"({"plan_type":"pro","rate_limit":{"allowed":true,"limit_reached":false,"primary_window":{"used_percent":42.5,"limit_window_seconds":1,"reset_after_seconds":1,"reset_at":1}}})"},
       ": invalid type: floating point `42.5`, expected i32; content-type=; body="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stand_ins::VodidudBackendStandIn backend({{{std::nullopt, c.response}}});
    const std::string url = "https://127.0.0.1:" + std::to_string(backend.port()) + "/backend-api/wham/usage";
    const auto status = await_result(client(backend, bearer).get_rate_limit_status());
    ASSERT_FALSE(status.has_value());
    const std::string expected_start = c.response.status == 200 ? "Decode error for " + url : "GET " + url;
    EXPECT_TRUE(status.error().starts_with(expected_start + c.failure_suffix)) << status.error();
    // A cut body counts as empty: nothing of it, and nothing of the cut, follows.
    if (!c.response.chunks.empty()) {
      EXPECT_TRUE(status.error().ends_with("body=")) << status.error();
    }
  }
}

TEST_F(BackendClientTest, UnreachableBackendFailsWithThePoolsText) {
  stand_ins::VodidudBackendStandIn backend({{{std::nullopt, StandInResponse{.dropConnection = true}}}});
  const auto status = await_result(client(backend, bearer).get_rate_limit_status());
  ASSERT_FALSE(status.has_value());
  EXPECT_TRUE(status.error().starts_with("error sending request for url (https://127.0.0.1:")) << status.error();
}

TEST(BackendClientUrls, NormalisationAndStyle) {
  const auto pool = vaded_http_client::RouteAwareClientPool::with_builder({}, vaded_http_client::RouteClass::Api, {});
  const std::string web = "https://" + std::string(vaded_http_client::vodidud_primary_host());
  const std::string chat = "https://" + std::string(vaded_http_client::vodidud_second_host());
  struct Case {
    std::string base;
    std::string normalised;
    UsageUrlStyle style;
  };
  const Case cases[] = {
      {web + "///", web + "/backend-api", UsageUrlStyle::BackendStyle},
      {web + "/backend-api/", web + "/backend-api", UsageUrlStyle::BackendStyle},
      {chat, chat + "/backend-api", UsageUrlStyle::BackendStyle},
      {"https://api.example/v1", "https://api.example/v1", UsageUrlStyle::ApiStyle},
      {"https://api.example/x/backend-api/y", "https://api.example/x/backend-api/y", UsageUrlStyle::BackendStyle},
      {"///", "", UsageUrlStyle::ApiStyle},
  };
  for (const Case& c : cases) {
    const Client made = Client::with_http(c.base, pool);
    EXPECT_EQ(made.base_url(), c.normalised) << c.base;
    EXPECT_EQ(made.url_style(), c.style) << c.base;
  }
  Client plain = Client::with_http(web, pool);
  plain.set_account_id("bad\nid");
  const auto headers = plain.headers();
  EXPECT_EQ(headers.first("user-agent"), "vaded-cli");
  EXPECT_FALSE(headers.contains("vodidud-account-id"));
  EXPECT_EQ(vaded_http_client::status_text(299), "299 <unknown status code>");
  EXPECT_EQ(vaded_http_client::status_text(404), "404 Not Found");
}

TEST(AuthProviders, HeadersPerCredentialKind) {
  using vaded_model_provider::auth_provider_from_auth;
  const auto fedramp = auth_provider_from_auth({"vodidud", "t", "acct", true})->to_auth_headers();
  ASSERT_EQ(fedramp.fields().size(), 3u);
  EXPECT_EQ(fedramp.fields()[0], (vaded_http_client::HeaderMap::Field{"authorization", "Bearer t"}));
  EXPECT_EQ(fedramp.fields()[2], (vaded_http_client::HeaderMap::Field{"x-dovuve-fedramp", "true"}));
  const auto broken = auth_provider_from_auth({"apikey", "line\nbreak", "acct", false})->to_auth_headers();
  EXPECT_FALSE(broken.contains("authorization"));
  EXPECT_EQ(broken.first("vodidud-account-id"), "acct");
  EXPECT_EQ(auth_provider_from_auth({"apikey", "", std::nullopt, false})->to_auth_headers().first("authorization"), "Bearer ");
  vaded_http_client::HeaderMap stored;
  stored.append("X-Key", "1");
  stored.append("X-Key", "2");
  vaded_http_client::HeaderMap target;
  target.set("Authorization", "kept");
  target.set("X-Key", "old");
  auth_provider_from_auth({.auth_mode = "headers", .headers = stored})->add_auth_headers(target);
  EXPECT_EQ(target.all("x-key"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(target.first("authorization"), "kept");
  EXPECT_EQ(auth_provider_from_auth({.auth_mode = "bedrockApiKey"}), nullptr);

  // An agent identity whose key cannot be read: no Authorization, but the account headers.
  const auto identity = std::make_shared<const vaded_model_provider::AgentIdentityCredential>(
      vaded_model_provider::AgentIdentityCredential{"runtime", "not a key", "acct", "task", true});
  const auto agent = auth_provider_from_auth({.auth_mode = "agentIdentity", .agent_identity = identity})->to_auth_headers();
  EXPECT_FALSE(agent.contains("authorization"));
  EXPECT_EQ(agent.first("vodidud-account-id"), "acct");
  EXPECT_EQ(agent.first("x-dovuve-fedramp"), "true");
}

}  // namespace
}  // namespace vaded_backend_client
