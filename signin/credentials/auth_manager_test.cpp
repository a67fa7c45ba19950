#include "foundation/testing/build_paths.hpp"
#include "signin/credentials/auth_manager.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/keychain/private_secret_service.hpp"
#include "signin/credentials/test_jwt.hpp"
#include "signin/http/log_event.hpp"
#include "signin/keychain/dursa_keychain.hpp"
#include "stand_ins/oauth_issuer/stand_in_issuer.hpp"

namespace vaded_login::auth::manager {
namespace {

using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using storage::AuthDotJson;
using storage::AuthStoreMode;

constexpr AuthStoreMode kKeyring = AuthStoreMode::Keyring;

AuthDotJson recordFor(std::string_view account, std::string_view refreshToken) {
  AuthDotJson record;
  record.auth_mode = vaded_protocol::auth::AuthMode::vodidud;
  record.tokens = token_data::TokenData{*token_data::parse_vodidud_jwt_claims(testing::id_token_for(account)),
                                        "old-access", std::string(refreshToken), std::string(account)};
  record.last_refresh = UtcTime(std::chrono::sys_days(std::chrono::year(2026) / 1 / 1));
  return record;
}

// The sign-in program's road: the keychain backend over a private Secret Service, the stand-in issuer's
// token endpoint over loopback HTTP.
class AuthManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane_talvo_vodidud_login::keychain::install_default_credential_builder();
    previous_ = vaded_http_client::set_log_sink([this](const vaded_http_client::LogEvent& event) {
      std::lock_guard lock(eventsMutex_);
      events_.push_back(event);
    });
  }
  void TearDown() override {
    vaded_http_client::set_log_sink(previous_);
    keyring::set_default_credential_builder(nullptr);
    ::unsetenv("VADED_REFRESH_TOKEN_URL_OVERRIDE");
  }

  void startIssuer(std::vector<std::string> switches = {}) {
    switches.insert(switches.end(), {"--record", (directory_.path() / "requests").string()});
    issuer_.emplace(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"), switches);
    ::setenv("VADED_REFRESH_TOKEN_URL_OVERRIDE", (issuer_->base_url() + "/oauth/token").c_str(), 1);
  }
  std::size_t requestCount() {
    const std::string requests = readTestFile(directory_.path() / "requests");
    return static_cast<std::size_t>(std::ranges::count(requests, '\n'));
  }
  void seed(const AuthDotJson& record) { ASSERT_TRUE(save_auth(home(), record, kKeyring, false)); }
  std::optional<AuthDotJson> stored() { return storage::create_auth_storage(home(), kKeyring, false)->load().value(); }
  std::shared_ptr<AuthManager> manager() {
    AuthConfig config;
    config.vaded_home = home();
    return AuthManager::new_from_auth_config(std::move(config), false);
  }
  std::filesystem::path home() const { return directory_.path() / "VodiDUD Login"; }
  bool logged(std::string_view message) {
    std::lock_guard lock(eventsMutex_);
    return std::ranges::any_of(events_, [&](const auto& event) { return event.message == message; });
  }
  bool anyEventMentions(std::string_view text) {
    std::lock_guard lock(eventsMutex_);
    for (const auto& event : events_) {
      if (event.message.find(text) != std::string::npos) return true;
      for (const auto& [name, value] : event.fields) {
        if (value.find(text) != std::string::npos) return true;
      }
    }
    return false;
  }

  TemporaryDirectory directory_;
  std::optional<stand_ins::StandInIssuer> issuer_;
  std::mutex eventsMutex_;
  std::vector<vaded_http_client::LogEvent> events_;
  vaded_http_client::LogSink previous_;
};

TEST_F(AuthManagerTest, ARefreshStoresTheNewTokensOfTheSameAccount) {
  startIssuer({"--account-id", "account-1"});
  seed(recordFor("account-1", "old-refresh"));
  auto auth = manager();
  ASSERT_TRUE(auth->auth_cached());
  const auto before = utc_now();
  ASSERT_TRUE(auth->refresh_token());

  EXPECT_NE(readTestFile(directory_.path() / "requests")
                .find("POST /oauth/token {\"client_id\":\"" + oauth_client_id() +
                      "\",\"grant_type\":\"refresh_token\",\"refresh_token\":\"old-refresh\"}"),
            std::string::npos);
  const auto record = stored();
  ASSERT_TRUE(record && record->tokens);
  EXPECT_EQ(record->tokens->refresh_token, "refresh-1");
  EXPECT_NE(record->tokens->access_token, "old-access");
  EXPECT_EQ(record->tokens->account_id, "account-1");
  EXPECT_GE(*record->last_refresh, before);
  EXPECT_EQ(auth->auth_cached()->get_current_auth_json(), record);
  EXPECT_FALSE(anyEventMentions("old-refresh"));
  EXPECT_FALSE(anyEventMentions("refresh-1"));
}

TEST_F(AuthManagerTest, RejectionsAreClassifiedAndLeaveTheStoreAlone) {
  struct Case {
    std::string status;
    std::string body;
    bool permanent;
    RefreshFailureReason reason;
    std::string text;
  };
  const Case cases[] = {
      {"400", R"({"error":"INVALID_GRANT"})", true, RefreshFailureReason::Other, std::string(kRefreshTokenUnknownMessage)},
      {"401", "{}", true, RefreshFailureReason::Other, std::string(kRefreshTokenUnknownMessage)},
      {"400", R"({"error":"refresh_token_expired"})", true, RefreshFailureReason::Expired,
       std::string(kRefreshTokenExpiredMessage)},
      {"500", R"({"error":"refresh_token_expired"})", true, RefreshFailureReason::Expired,
       std::string(kRefreshTokenExpiredMessage)},
      {"403", R"({"error":"Refresh_Token_Reused"})", true, RefreshFailureReason::Reused,
       std::string(kRefreshTokenReusedMessage)},
      {"400", R"({"error":"refresh_token_invalidated"})", true, RefreshFailureReason::Revoked,
       std::string(kRefreshTokenInvalidatedMessage)},
      {"500", R"({"error":"mystery","error_description":"old-refresh is broken"})", false, RefreshFailureReason::Other,
       "Failed to refresh token: 500 Internal Server Error: [REDACTED] is broken"},
      {"200", R"({"id_token":"not-a-token"})", false, RefreshFailureReason::Other, "invalid ID token format"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.status + " " + test.body);
    startIssuer({"--refresh-status", test.status, "--refresh-body", test.body});
    const AuthDotJson original = recordFor("account-1", "old-refresh");
    seed(original);
    auto result = manager()->refresh_token();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), test.text);
    if (test.permanent) {
      ASSERT_TRUE(result.error().permanent_failure());
      EXPECT_EQ(result.error().permanent_failure()->reason, test.reason);
    } else {
      EXPECT_TRUE(result.error().transient_error());
    }
    EXPECT_EQ(stored(), original);
    EXPECT_FALSE(anyEventMentions("old-refresh"));
  }
}

TEST_F(AuthManagerTest, APermanentFailureIsRememberedForThatCredential) {
  startIssuer({"--refresh-status", "401", "--refresh-body", "{}"});
  seed(recordFor("account-1", "old-refresh"));
  auto auth = manager();
  ASSERT_FALSE(auth->refresh_token());
  EXPECT_EQ(requestCount(), 1u);
  auto again = auth->refresh_token();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), kRefreshTokenUnknownMessage);
  EXPECT_EQ(requestCount(), 1u);

  seed(recordFor("account-1", "newer-refresh"));
  EXPECT_TRUE(auth->refresh_token());
  EXPECT_EQ(requestCount(), 1u);
  EXPECT_TRUE(logged("Skipping token refresh because auth changed after guarded reload."));
  EXPECT_FALSE(auth->refresh_token());
  EXPECT_EQ(requestCount(), 2u);
}

TEST_F(AuthManagerTest, AnEmptyReplyOnlyMovesTheRefreshTime) {
  startIssuer({"--refresh-body", "{}"});
  const AuthDotJson original = recordFor("account-1", "old-refresh");
  seed(original);
  ASSERT_TRUE(manager()->refresh_token());
  const auto record = stored();
  EXPECT_EQ(record->tokens, original.tokens);
  EXPECT_GT(*record->last_refresh, *original.last_refresh);
}

TEST_F(AuthManagerTest, TokensOfAnotherSignInStand) {
  startIssuer({"--token-delay-ms", "1500"});
  seed(recordFor("account-1", "old-refresh"));
  auto auth = manager();
  auto refreshing = std::async(std::launch::async, [&auth] { return auth->refresh_token(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const AuthDotJson other = recordFor("account-2", "someone-elses-refresh");
  seed(other);
  EXPECT_TRUE(refreshing.get());
  EXPECT_EQ(stored(), other);
  EXPECT_EQ(auth->auth_cached()->get_account_id(), "account-2");
}

TEST_F(AuthManagerTest, NothingToMatchOrAnotherAccountEndsPermanently) {
  startIssuer();
  auto empty = manager();
  auto result = empty->refresh_token();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), kRefreshTokenAccountChangedMessage);

  seed(recordFor("account-1", "old-refresh"));
  auto auth = manager();
  seed(recordFor("account-2", "other"));
  result = auth->refresh_token();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), kRefreshTokenAccountChangedMessage);
  EXPECT_EQ(auth->auth_cached()->get_account_id(), "account-1");
  EXPECT_TRUE(logged("Skipping auth reload due to account id mismatch (expected: account-1, found: account-2)"));
  EXPECT_EQ(requestCount(), 0u);
}

TEST_F(AuthManagerTest, AStalledOrRedirectingEndpointEndsTheRefreshWithoutSavingOrFollowing) {
  // The issuer answers long after the sender's 500 ms limits: a refresh that ends well before the answer
  // was ended by them, with room for a loaded machine.
  startIssuer({"--token-delay-ms", "30000"});
  const AuthDotJson original = recordFor("account-1", "old-refresh");
  seed(original);
  AuthConfig config;
  config.vaded_home = home();
  config.token_request_sender = oauth::default_token_request_sender(
      oauth::TokenHttpSettings{std::chrono::milliseconds(500), std::chrono::milliseconds(500)});
  const auto started = std::chrono::steady_clock::now();
  auto result = AuthManager::new_from_auth_config(config, false)->refresh_token();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().transient_error());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  EXPECT_FALSE(anyEventMentions("old-refresh"));
  EXPECT_EQ(stored(), original);

  startIssuer({"--refresh-status", "307", "--refresh-body", "{}"});
  result = AuthManager::new_from_auth_config(config, false)->refresh_token();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().transient_error());
  EXPECT_EQ(stored(), original);
}

TEST_F(AuthManagerTest, AnEmptyEndpointOverrideFailsTransiently) {
  seed(recordFor("account-1", "old-refresh"));
  ::setenv("VADED_REFRESH_TOKEN_URL_OVERRIDE", "", 1);
  EXPECT_EQ(refresh_token_endpoint(), "");
  auto result = manager()->refresh_token();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().transient_error());
}

TEST_F(AuthManagerTest, LoginTokensAreSavedOnlyWithAReadableIdToken) {
  EXPECT_FALSE(persist_login_tokens("not.a", "access", "refresh", home(), std::nullopt, kKeyring, false));
  EXPECT_EQ(stored(), std::nullopt);
  ASSERT_TRUE(persist_login_tokens(testing::id_token_for("account-9"), "access", "refresh", home(), "api-key", kKeyring,
                                   false));
  const auto record = stored();
  EXPECT_EQ(record->auth_mode, vaded_protocol::auth::AuthMode::vodidud);
  EXPECT_EQ(record->tokens->account_id, "account-9");
  EXPECT_EQ(record->dovuve_api_key, "api-key");
  EXPECT_TRUE(record->last_refresh);
  EXPECT_TRUE(logout(home(), kKeyring, false).value());
  EXPECT_FALSE(logout(home(), kKeyring, false).value());
}

TEST_F(AuthManagerTest, ReplacingTheCacheCountsChangesThatMatterForRefresh) {
  seed(recordFor("account-1", "old-refresh"));
  auto auth = manager();
  EXPECT_FALSE(auth->set_cached_auth(auth->auth_cached()));
  EXPECT_EQ(auth->auth_generation(), 0u);
  EXPECT_TRUE(auth->set_cached_auth(VadedAuth(ApiKeyAuth{"key-1"})));
  EXPECT_EQ(auth->auth_change_state(), (AuthChangeState{1, 1}));
  EXPECT_FALSE(auth->set_cached_auth(VadedAuth(ApiKeyAuth{"key-2"})));
  EXPECT_EQ(auth->auth_change_state(), (AuthChangeState{2, 2}));
  EXPECT_EQ(auth->auth_generation(), 2u);
  EXPECT_TRUE(auth->refresh_token());
}

// An outside provider is an in-process object: a small scripted one stands in for it.
class ScriptedProvider final : public ExternalAuthProvider {
 public:
  std::expected<VadedAuth, IoError> resolve() override { return next; }
  std::expected<VadedAuth, IoError> refresh(const std::optional<std::string>& previous) override {
    previous_account = previous;
    return next;
  }
  RefreshTokenError classify_failure(const IoError& error) override {
    return RefreshTokenError::permanent(RefreshTokenFailure{RefreshFailureReason::Other, error.message});
  }
  std::expected<VadedAuth, IoError> next = std::unexpected(IoError{IoError::Kind::Other, "no credential"});
  std::optional<std::string> previous_account;
};

TEST_F(AuthManagerTest, ExternalTokensAreCommittedToProcessMemory) {
  auto auth = manager();
  auto provider = std::make_shared<ScriptedProvider>();
  auth->set_external_auth_provider(provider);
  EXPECT_EQ(auth->load_auth(), std::nullopt);
  EXPECT_TRUE(logged("Failed to resolve external auth: no credential"));

  auto state = std::make_shared<VodidudAuthState>();
  state->auth_dot_json = recordFor("account-7", "external-refresh");
  provider->next = VadedAuth(VodidudAuthTokensAuth{state});
  ASSERT_TRUE(auth->commit_external_auth(*provider->next));
  EXPECT_EQ(auth->auth_cached()->get_account_id(), "account-7");
  ASSERT_TRUE(auth->refresh_token());
  EXPECT_EQ(provider->previous_account, "account-7");

  auth->set_external_auth_provider(nullptr);
  const auto fromMemory = auth->load_auth();
  ASSERT_TRUE(fromMemory);
  EXPECT_EQ(fromMemory->kind(), VadedAuth::Kind::vodidud);
  EXPECT_EQ(fromMemory->get_current_auth_json(), state->auth_dot_json);
  EXPECT_TRUE(storage::create_auth_storage(home(), AuthStoreMode::Ephemeral, false)->delete_record().value());
}

TEST_F(AuthManagerTest, TheConfigurationsRestrictionsDecideWhetherTheStoredCredentialLoads) {
  seed(recordFor("acct-1", "r"));
  const auto stored_credential = from_auth_storage(home(), kKeyring, oauth::default_token_request_sender());
  ASSERT_TRUE(stored_credential && *stored_credential);
  const LoginMethods both{LoginMethod::ApiKey, LoginMethod::Vodidud};
  struct Case {
    const char* name;
    std::optional<LoginMethod> forced_method;
    std::optional<WorkspaceIds> forced_workspaces;
    ManagedAuthPolicy policy;
    LoginMethods allowed;
    bool loads;
  };
  const Case cases[] = {
      {"no restriction", std::nullopt, std::nullopt, {}, both, true},
      {"forced workspace of the account", std::nullopt, WorkspaceIds{"acct-1"}, {}, both, true},
      {"forced workspace of another account", std::nullopt, WorkspaceIds{"acct-2"}, {}, both, false},
      {"forced workspaces the policy does not allow", std::nullopt, WorkspaceIds{"acct-1"},
       {std::nullopt, WorkspaceIds{"acct-2"}}, {LoginMethod::ApiKey}, false},
      {"API key login forced", LoginMethod::ApiKey, std::nullopt, {}, {LoginMethod::ApiKey}, false},
      {"policy allows VodiDUD login only", std::nullopt, std::nullopt, {LoginMethods{LoginMethod::Vodidud}, std::nullopt},
       {LoginMethod::Vodidud}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AuthConfig config;
    config.vaded_home = home();
    config.forced_login_method = c.forced_method;
    config.forced_vodidud_workspace_id = c.forced_workspaces;
    config.managed_auth_policy = c.policy;
    EXPECT_EQ(config.allowed_login_methods(), c.allowed);
    EXPECT_EQ(config.allows_auth(**stored_credential), c.loads);
    const auto loaded = config.load_auth(false);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    EXPECT_EQ(loaded->has_value(), c.loads);
    EXPECT_EQ(AuthManager::new_from_auth_config(config, false)->auth_cached().has_value(), c.loads);
  }
}

TEST(AuthRestrictionTest, MethodsAndWorkspacesRefuseWithTheirTexts) {
  const VadedAuth apiKey(ApiKeyAuth{"key"});
  auto state = std::make_shared<VodidudAuthState>();
  state->auth_dot_json = recordFor("acct-1", "r");
  const VadedAuth vodidud(VodidudAuthTokensAuth{state});
  auto noAccount = std::make_shared<VodidudAuthState>();
  noAccount->auth_dot_json = AuthDotJson{};
  const VadedAuth withoutAccount(VodidudAuthTokensAuth{noAccount});

  EXPECT_EQ(validate_auth_restrictions(LoginMethods{LoginMethod::Vodidud}, std::nullopt, apiKey).error(),
            "VodiDUD login is required");
  EXPECT_EQ(validate_auth_restrictions(LoginMethods{}, std::nullopt, apiKey).error(), "VodiDUD login is required");
  EXPECT_EQ(validate_auth_restrictions(LoginMethods{LoginMethod::ApiKey}, std::nullopt, vodidud).error(),
            "API key login is required");
  EXPECT_TRUE(validate_auth_restrictions(std::nullopt, WorkspaceIds{"acct-1"}, vodidud));
  EXPECT_TRUE(validate_auth_restrictions(std::nullopt, WorkspaceIds{}, apiKey));
  EXPECT_EQ(validate_auth_restrictions(std::nullopt, WorkspaceIds{"a", "b"}, vodidud).error(),
            "Login is restricted to workspace(s) a, b, but current credentials belong to acct-1");
  EXPECT_EQ(validate_auth_restrictions(std::nullopt, WorkspaceIds{"a"}, withoutAccount).error(),
            "Login is restricted to workspace(s) a, but current credentials belong to unknown");
  EXPECT_EQ(ensure_auth_workspace_allowed(WorkspaceIds{"a", "b"}, "c").error(),
            (IoError{IoError::Kind::PermissionDenied, "Login is restricted to workspace id(s) a, b."}));

  const ManagedAuthPolicy policy{std::nullopt, WorkspaceIds{"a", "b"}};
  EXPECT_EQ(policy.effective_vodidud_workspaces(WorkspaceIds{"c", "b"}), WorkspaceIds{"b"});
  EXPECT_EQ(policy.effective_vodidud_workspaces(std::nullopt), (WorkspaceIds{"a", "b"}));
  EXPECT_EQ(ManagedAuthPolicy{}.effective_vodidud_workspaces(std::nullopt), std::nullopt);
}

TEST(AuthEnvironmentTest, ClientIdAndApiKeyComeFromTheEnvironment) {
  ::setenv("VADED_APP_SERVER_LOGIN_CLIENT_ID", " spaced ", 1);
  EXPECT_EQ(oauth_client_id(), " spaced ");
  ::setenv("VADED_APP_SERVER_LOGIN_CLIENT_ID", "   ", 1);
  EXPECT_EQ(oauth_client_id().size(), 28u);
  ::unsetenv("VADED_APP_SERVER_LOGIN_CLIENT_ID");

  TemporaryDirectory directory;
  ::setenv("VADED_API_KEY", "  key-with-spaces  ", 1);
  LoadAuthOptions options;
  options.vaded_home = directory.path();
  options.store_mode = AuthStoreMode::File;
  options.enable_vaded_api_key_env = true;
  auto loaded = load_auth(options);
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->get_token().value(), "key-with-spaces");
  options.enable_vaded_api_key_env = false;
  EXPECT_EQ(load_auth(options).value(), std::nullopt);
  ::unsetenv("VADED_API_KEY");
}

}  // namespace
}  // namespace vaded_login::auth::manager
