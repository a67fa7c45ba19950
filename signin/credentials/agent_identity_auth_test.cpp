#include "signin/credentials/agent_identity_auth.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <memory>

#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "signin/agent_identity/testing/ed25519_test_key.hpp"
#include "signin/agent_identity/testing/rs256_token_signer.hpp"
#include "signin/credentials/agent_identity_authority.hpp"
#include "signin/credentials/personal_access_token_auth.hpp"
#include "signin/http/vodidud_hosts.hpp"
#include "signin/oauth/service_endpoints.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/vodidud_backend/vodidud_backend_stand_in.hpp"

namespace vaded_login::auth {
namespace {

using stand_ins::ScriptedAnswer;
using stand_ins::StandInResponse;

using vaded_agent_identity::testing::new_ed25519_pkcs8_base64;

// Agent identity tokens signed with RS256, and the key set that publishes the key.
class TokenSigner {
 public:
  std::string jwt(const std::string& private_key) const {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string payload = R"({"iss":")" + vaded_agent_identity::agent_identity_jwt_issuer() +
                                R"(","aud":"vaded-app-server","iat":)" + std::to_string(now) + R"(,"exp":)" +
                                std::to_string(now + 600) + R"(,"agent_runtime_id":"runtime-1","agent_private_key":")" +
                                private_key +
                                R"(","account_id":"account-1","vodidud_user_id":"user-1","email":"a@example.com",)"
                                R"("plan_type":"team","vodidud_account_is_fedramp":true})";
    return signer_.jwt(R"({"alg":"RS256","kid":"key-1"})", payload);
  }
  std::string key_set() const { return signer_.key_set_json("key-1"); }

 private:
  vaded_agent_identity::testing::Rs256TokenSigner signer_;
};

class AgentIdentityAuthTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* name : {"VADED_AUTHAPI_BASE_URL", "VADED_AGENT_IDENTITY_JWKS_BASE_URL", "VADED_AGENT_IDENTITY_AUTHAPI_BASE_URL"}) {
      ::unsetenv(name);
    }
  }

  static vaded_http_client::HttpClientFactory factory() {
    return {true, vaded_http_client::process_system_proxy_resolver(),
            platform::Environment::of({{"VADED_CA_CERTIFICATE", stand_ins::testCaCertificate()}})};
  }
  static std::string base(const stand_ins::VodidudBackendStandIn& server, std::string_view path) {
    return "https://127.0.0.1:" + std::to_string(server.port()) + std::string(path);
  }
  storage::AgentIdentityAuthRecord record(std::optional<std::string> task_id = std::nullopt) const {
    return storage::AgentIdentityAuthRecord{"runtime-1", private_key, "account-1", "user-1", std::nullopt,
                                            vaded_protocol::account::PlanType::plus, false, std::move(task_id)};
  }

  const std::string private_key = new_ed25519_pkcs8_base64();
  static constexpr std::string_view kRegistrationPath = "/api/accounts/v1/agent/runtime-1/task/register";
};

TEST_F(AgentIdentityAuthTest, RegistersATaskWhenTheRecordHasNone) {
  stand_ins::VodidudBackendStandIn authority({{ScriptedAnswer{std::string(kRegistrationPath), {.body = R"({"taskId":"task-7"})"}}}});
  for (const std::optional<std::string>& stored : {std::optional<std::string>(), std::optional<std::string>("  ")}) {
    const auto identity = agent_identity_auth_from_record(record(stored), base(authority, "/api/accounts/"), factory());
    ASSERT_TRUE(identity.has_value()) << identity.error().message;
    EXPECT_EQ(identity->record->task_id, "task-7");
  }
  const auto requests = authority.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  const auto body = foundation::readJson(requests[0].body);
  ASSERT_TRUE(body.has_value());
  EXPECT_TRUE(requests[0].body.starts_with(R"({"timestamp":")")) << requests[0].body;
  EXPECT_EQ(foundation::base64Decode(*foundation::findMember(*body->ifObject(), "signature")->ifString())->size(), 64u);
}

TEST_F(AgentIdentityAuthTest, AStoredTaskIdMakesNoRequestButTheKeyIsStillChecked) {
  stand_ins::VodidudBackendStandIn authority({{ScriptedAnswer{std::nullopt, {.status = 500}}}});
  const auto kept = agent_identity_auth_from_record(record("task-1"), base(authority, "/api/accounts"), factory());
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->record->task_id, "task-1");
  auto bad_key = record("task-1");
  bad_key.agent_private_key = "not base64";
  EXPECT_EQ(agent_identity_auth_from_record(bad_key, base(authority, "/api/accounts"), factory()).error().message,
            "stored agent identity private key is not valid base64");
  EXPECT_TRUE(authority.requests().empty());
}

TEST_F(AgentIdentityAuthTest, RegistrationFailuresAndRetries) {
  const std::string long_body(600, 'x');
  const struct {
    StandInResponse reply;
    std::size_t requests;
    std::string message;
  } cases[] = {
      {{.status = 503}, 3,
       "retryable agent identity registration failure: agent task registration failed with status 503 Service Unavailable"},
      {{.status = 401, .body = "no"}, 1, "agent task registration failed with status 401 Unauthorized: no"},
      {{.status = 400, .body = long_body}, 1,
       "agent task registration failed with status 400 Bad Request: " + std::string(512, 'x') + "..."},
      {{.body = "{}"}, 1, "agent task registration response omitted task id"},
      {{.body = "[1]"}, 1, "failed to decode agent task registration response"},
  };
  for (const auto& [reply, request_count, message] : cases) {
    stand_ins::VodidudBackendStandIn authority({{ScriptedAnswer{std::string(kRegistrationPath), reply}}});
    const auto identity = agent_identity_auth_from_record(record(), base(authority, "/api/accounts"), factory());
    ASSERT_FALSE(identity.has_value()) << message;
    EXPECT_EQ(identity.error().message, message);
    EXPECT_EQ(authority.requests().size(), request_count) << message;
  }
}

TEST_F(AgentIdentityAuthTest, AJwtIsVerifiedAgainstThePublishedKeySetThenRegistered) {
  const TokenSigner signer;
  stand_ins::VodidudBackendStandIn service(
      {{ScriptedAnswer{"/backend-api/wham/agent-identities/jwks", {.body = signer.key_set()}},
        ScriptedAnswer{std::string(kRegistrationPath), {.body = R"({"task_id":"task-9"})"}}}});
  const auto auth = VadedAuth::from_agent_identity_jwt_with_authapi_base_url(
      signer.jwt(private_key), base(service, "/api/accounts"), base(service, "/backend-api//"), factory());
  ASSERT_TRUE(auth.has_value()) << auth.error().message;
  EXPECT_EQ(auth->kind(), VadedAuth::Kind::agentIdentity);
  EXPECT_EQ(auth->get_account_id(), "account-1");
  EXPECT_EQ(auth->get_vodidud_user_id(), "user-1");
  const auto& identity = std::get<AgentIdentityAuth>(auth->value());
  EXPECT_EQ(identity.record->task_id, "task-9");
  EXPECT_EQ(identity.record->plan_type, vaded_protocol::account::PlanType::team);
  EXPECT_EQ(auth->get_token().error().message, "agent identity auth does not expose a bearer token");

  // A token signed by another key is refused after the key set is read, before any registration.
  const TokenSigner stranger;
  stand_ins::VodidudBackendStandIn refusing({{ScriptedAnswer{"/backend-api/wham/agent-identities/jwks", {.body = signer.key_set()}}}});
  EXPECT_EQ(VadedAuth::from_agent_identity_jwt_with_authapi_base_url(stranger.jwt(private_key), base(refusing, "/api/accounts"),
                                                                     base(refusing, "/backend-api"), factory())
                .error()
                .message,
            "failed to verify agent identity JWT");
  EXPECT_EQ(refusing.requests().size(), 1u);
}

TEST_F(AgentIdentityAuthTest, KeySetFailuresAndTheEnvironmentRule) {
  const TokenSigner signer;
  const struct {
    StandInResponse reply;
    std::string_view message;
  } cases[] = {
      {{.status = 404}, "agent identity JWKS endpoint returned an error"},
      {{.body = "not json"}, "failed to decode agent identity JWKS"},
      {{.dropConnection = true}, "failed to request agent identity JWKS"},
  };
  for (const auto& [reply, message] : cases) {
    stand_ins::VodidudBackendStandIn service({{ScriptedAnswer{std::nullopt, reply}}});
    EXPECT_EQ(agent_identity_auth_from_jwt(signer.jwt(private_key), base(service, "/backend-api"), base(service, "/api/accounts"),
                                           factory())
                  .error()
                  .message,
              message);
  }
  // A key set elsewhere than an unrecognised VodiDUD base fails before any request.
  stand_ins::VodidudBackendStandIn untouched({{ScriptedAnswer{std::nullopt, {.body = signer.key_set()}}}});
  ::setenv("VADED_AGENT_IDENTITY_JWKS_BASE_URL", " https://keys.example/ ", 1);
  EXPECT_EQ(agent_identity_auth_from_jwt(signer.jwt(private_key), base(untouched, "/backend-api"), base(untouched, "/api/accounts"),
                                         factory())
                .error()
                .message,
            kAgentIdentityEnvironmentFailure);
  EXPECT_TRUE(untouched.requests().empty());
}

TEST_F(AgentIdentityAuthTest, StoredRecordsAndWorkspaces) {
  const TokenSigner signer;
  const auto from_jwt = agent_identity_record_from_jwt(signer.jwt(private_key));
  ASSERT_TRUE(from_jwt.has_value());
  EXPECT_EQ(from_jwt->email, "a@example.com");
  EXPECT_EQ(from_jwt->task_id, std::nullopt);
  EXPECT_TRUE(from_jwt->vodidud_account_is_fedramp);
  EXPECT_EQ(agent_identity_record_from_jwt("a.b").error().message, "invalid agent identity JWT format");

  const storage::AgentIdentityStorage jwt{storage::AgentIdentityJwt{signer.jwt(private_key)}};
  const storage::AgentIdentityStorage stored{record()};
  for (const auto& identity : {jwt, stored}) {
    EXPECT_TRUE(ensure_agent_identity_workspace_allowed(std::nullopt, identity).has_value());
    EXPECT_TRUE(ensure_agent_identity_workspace_allowed(WorkspaceIds{"x", "account-1"}, identity).has_value());
    const auto refused = ensure_agent_identity_workspace_allowed(WorkspaceIds{"x"}, identity);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, IoError::Kind::PermissionDenied);
    EXPECT_EQ(refused.error().message, "Login is restricted to workspace id(s) x.");
  }
  EXPECT_EQ(ensure_agent_identity_workspace_allowed(WorkspaceIds{"x"}, storage::AgentIdentityJwt{"junk"}).error().kind,
            IoError::Kind::Other);
}

TEST_F(AgentIdentityAuthTest, AuthorityBaseUrls) {
  EXPECT_EQ(agent_identity_authapi_base_url(std::nullopt), CT_DOVUVE_AUTHAPI_BASE_URL);
  // The backend the program asks is a production one.
  EXPECT_EQ(agent_identity_authapi_base_url(std::string(vodidud_backend_base_url())), CT_DOVUVE_AUTHAPI_BASE_URL);
  EXPECT_EQ(agent_identity_authapi_base_url("https://" + std::string(vaded_http_client::vodidud_staging_host()) + "/backend-api/"),
            CT_DOVUVE_STAGING_AUTHAPI_BASE_URL);
  EXPECT_EQ(agent_identity_authapi_base_url("https://127.0.0.1:9/backend-api").error(), kAgentIdentityEnvironmentFailure);
  ::setenv("VADED_AGENT_IDENTITY_AUTHAPI_BASE_URL", "https://authority.example//", 1);
  EXPECT_EQ(agent_identity_authapi_base_url("https://" + std::string(vaded_http_client::vodidud_primary_host())),
            "https://authority.example");
  EXPECT_FALSE(agent_identity_authapi_base_url("https://127.0.0.1:9/backend-api").has_value());
  ::setenv("VADED_AGENT_IDENTITY_JWKS_BASE_URL", "https://127.0.0.1:9/backend-api", 1);
  for (const char* written : {"https://127.0.0.1:9/backend-api/", " https://127.0.0.1:9/backend-api//\t"}) {
    EXPECT_EQ(agent_identity_authapi_base_url(written), "https://authority.example") << written;
  }
  EXPECT_EQ(require_agent_identity_authapi_base_url(std::nullopt).error().message, kAgentIdentityEnvironmentFailure);

  for (const char* blank : {"   ", "/", " // "}) {
    ::setenv("VADED_AUTHAPI_BASE_URL", blank, 1);
    EXPECT_EQ(personal_access_token_authapi_base_url(), CT_DOVUVE_AUTHAPI_BASE_URL) << blank;
  }
}

TEST_F(AgentIdentityAuthTest, PersonalAccessTokenMetadata) {
  const std::string whoami = "/api/accounts/v1/user-auth-credential/whoami";
  const std::string metadata =
      R"({"vodidud_user_id":"user-2","vodidud_account_id":"account-2","vodidud_plan_type":"Pro ","vodidud_account_is_fedramp":false,"other":[1]})";
  stand_ins::VodidudBackendStandIn authority({{ScriptedAnswer{whoami, {.body = metadata}}}});
  ::setenv("VADED_AUTHAPI_BASE_URL", (base(authority, "/api/accounts") + "/").c_str(), 1);
  const auto token = load_personal_access_token_auth("at-secret", factory());
  ASSERT_TRUE(token.has_value()) << token.error().message;
  EXPECT_EQ(token->metadata, (PersonalAccessTokenMetadata{std::nullopt, "user-2", "account-2", "Pro ", false}));
  ASSERT_EQ(authority.requests().size(), 1u);
  EXPECT_EQ(authority.requests()[0].header("authorization"), "Bearer at-secret");
  EXPECT_EQ(authority.requests()[0].header("originator"), "vaded_cli_rs");
  EXPECT_TRUE(is_personal_access_token("at-secret"));
  EXPECT_FALSE(is_personal_access_token("eyJhbGciOi"));

  const struct {
    StandInResponse reply;
    std::string_view message;
  } cases[] = {
      {{.status = 401}, "personal access token metadata request failed with status 401 Unauthorized"},
      {{.body = R"({"vodidud_user_id":"u","vodidud_account_id":"a","vodidud_plan_type":"p"})"},
       "failed to decode personal access token metadata: missing field `vodidud_account_is_fedramp`"},
      {{.dropConnection = true}, "failed to request personal access token metadata: "},
  };
  for (const auto& [reply, message] : cases) {
    stand_ins::VodidudBackendStandIn failing({{ScriptedAnswer{whoami, reply}}});
    ::setenv("VADED_AUTHAPI_BASE_URL", base(failing, "/api/accounts").c_str(), 1);
    const auto failed = load_personal_access_token_auth("at-secret", factory());
    ASSERT_FALSE(failed.has_value()) << message;
    EXPECT_TRUE(failed.error().message.starts_with(message)) << failed.error().message;
  }
}

}  // namespace
}  // namespace vaded_login::auth
