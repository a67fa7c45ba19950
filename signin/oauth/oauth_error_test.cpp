#include "signin/oauth/oauth_error.hpp"

#include <gtest/gtest.h>

#include "signin/oauth/oauth_client.hpp"
#include "signin/oauth/token_replies.hpp"
#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace vaded_login::oauth {
namespace {

TEST(TokenErrorDetailTest, CodeAndMessageSources) {
  struct Case {
    std::string_view body;
    std::string_view message;
    std::optional<std::string> code;
    std::optional<std::string> errorMessage;
  };
  const std::vector<Case> cases = {
      {R"({"error":"invalid_grant","error_description":"expired"})", "expired", "invalid_grant", "expired"},
      {R"({"error":{"code":"c1","message":"m1"}})", "m1", "c1", "m1"},
      {R"( {"code":"c2"} )", R"({"code":"c2"})", "c2", std::nullopt},
      {R"({"error":"  ","code":"c3"})", R"({"error":"  ","code":"c3"})", "c3", std::nullopt},
      {R"({"error":"e4"})", "e4", "e4", std::nullopt},
      {"  \n ", "unknown error", std::nullopt, std::nullopt},
      {" <html>busy</html> ", "<html>busy</html>", std::nullopt, std::nullopt},
      {R"("just a string")", R"("just a string")", std::nullopt, std::nullopt},
      {"[1,2]", "[1,2]", std::nullopt, std::nullopt},
  };
  for (const Case& test : cases) {
    const TokenErrorDetail detail = TokenErrorDetail::parse(test.body, {});
    EXPECT_EQ(detail.message, test.message) << test.body;
    EXPECT_EQ(detail.code, test.code) << test.body;
    EXPECT_EQ(detail.error_code, test.code) << test.body;
    EXPECT_EQ(detail.error_message, test.errorMessage) << test.body;
  }
}

TEST(TokenErrorDetailTest, SecretsRedactedExceptInTheRawCodeAndHiddenFromDebug) {
  const TokenErrorDetail detail =
      TokenErrorDetail::parse(R"({"error":"bad code123","error_description":"verifier v456 for code123"})", {"code123", "v456"});
  EXPECT_EQ(detail.message, "verifier [REDACTED] for [REDACTED]");
  EXPECT_EQ(detail.error_code, "bad [REDACTED]");
  EXPECT_EQ(detail.code, "bad code123");
  EXPECT_EQ(detail.debug_string(),
            "TokenErrorDetail { error_code: Some(\"bad [REDACTED]\"), error_message: Some(\"verifier [REDACTED] for "
            "[REDACTED]\"), .. }");
}

TEST(TokenRejectionTest, RequestIdRulesAndDisplay) {
  TokenHttpResponse response{.status = 400, .headers = {}, .body = R"({"error":"invalid_grant"})"};
  EXPECT_EQ(TokenRejection::from_response(response, {}).to_string(),
            "token endpoint returned status 400 Bad Request: invalid_grant");

  response.headers = {{"x-request-id", "id-\x7F"}, {"cf-ray", "clean"}};
  EXPECT_FALSE(TokenRejection::from_response(response, {}).request_id.has_value());

  // The secret straddles the 128th character: redaction comes before the cut.
  response.headers = {{"cf-ray", std::string(120, 'r') + "SECRET-CODE" + std::string(80, 'z')}};
  const TokenRejection rejection = TokenRejection::from_response(response, {"SECRET-CODE"});
  ASSERT_TRUE(rejection.request_id.has_value());
  EXPECT_EQ(rejection.request_id->size(), 128u);
  EXPECT_EQ(rejection.request_id->substr(120), "[REDACTE");
  EXPECT_TRUE(rejection.to_string().ends_with(" (request id: " + *rejection.request_id + ")"));
}

TEST(OAuthErrorTest, DisplayAndDebugForms) {
  const OAuthError invalid = OAuthError::InvalidResponse{};
  EXPECT_EQ(invalid.to_string(), "OAuth token response is invalid");
  EXPECT_EQ(invalid.debug_string(), "InvalidResponse");
  const OAuthError transport = OAuthError::Transport{TokenHttpError{.url = "http://x.test/", .is_connect = true, .detail = "refused"}};
  EXPECT_EQ(transport.to_string(), "OAuth token request failed: error sending request for url (http://x.test/): refused");
  EXPECT_EQ(transport.debug_string(), "Transport(\"error sending request for url (http://x.test/): refused\")");
}

TEST(TokenRepliesTest, RequiredStringsOnly) {
  EXPECT_EQ(*read_exchanged_tokens(R"({"id_token":"i","access_token":"a","refresh_token":"r","expires_in":3600})"),
            (ExchangedTokens{"i", "a", "r"}));
  EXPECT_EQ(read_exchanged_tokens(R"({"access_token":"a"})").error(), "missing field `id_token`");
  EXPECT_EQ(read_exchanged_tokens(R"({"id_token":"i","access_token":"a"})").error(), "missing field `refresh_token`");
  EXPECT_FALSE(read_exchanged_tokens(R"({"id_token":"i","access_token":"a","refresh_token":null})").has_value());
  EXPECT_FALSE(read_exchanged_tokens(R"({"id_token":"i","access_token":"a","refresh_token":"r"} x)").has_value());
  EXPECT_EQ(read_exchange_resp(R"({"access_token":"key"})")->access_token, "key");
  // Members the reply does not read are skipped, repeated or not; a repeat of its own key is refused.
  EXPECT_EQ(*read_exchanged_tokens(
                R"({"scope":"a","id_token":"i","access_token":"a","refresh_token":"r","scope":"b","x":{"k":1,"k":2}})"),
            (ExchangedTokens{"i", "a", "r"}));
  EXPECT_EQ(read_exchanged_tokens(R"({"id_token":"i","access_token":"a","refresh_token":"r","access_token":"b"})").error(),
            "duplicate field `access_token`");
  EXPECT_EQ(read_exchange_resp(R"({"access_token":"key","\u0061ccess_token":"other"})").error(),
            "duplicate field `access_token`");
}

TEST(OAuthClientTest, SendsFormOrJSONAndClassifiesAnswers) {
  std::string sentBody;
  std::string sentType;
  TokenHttpResponse answer{.status = 200, .headers = {}, .body = R"({"id_token":"i","access_token":"a","refresh_token":"r"})"};
  const TokenRequestSender sender = [&](std::string_view, std::string_view type, std::string_view body)
      -> std::expected<TokenHttpResponse, TokenHttpError> {
    sentType = type;
    sentBody = body;
    return answer;
  };
  const OAuthClient client{.token_endpoint = "http://issuer.test/oauth/token", .client_id = "cid", .json_body = false, .send = sender};
  EXPECT_EQ(*client.exchange_code("c de", "http://localhost:1455/auth/callback", "ver"), (ExchangedTokens{"i", "a", "r"}));
  EXPECT_EQ(sentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(sentBody,
            "grant_type=authorization_code&client_id=cid&code=c+de"
            "&redirect_uri=http%3A%2F%2Flocalhost%3A1455%2Fauth%2Fcallback&code_verifier=ver");

  const OAuthClient jsonClient{.token_endpoint = "http://issuer.test/oauth/token", .client_id = "cid", .json_body = true, .send = sender};
  ASSERT_TRUE(jsonClient.exchange({{"refresh_token", "r"}, {"client_id", "cid"}, {"grant_type", "refresh_token"}}, {"r"}));
  EXPECT_EQ(sentType, "application/json");
  EXPECT_EQ(sentBody, R"({"client_id":"cid","grant_type":"refresh_token","refresh_token":"r"})");

  answer.status = 299;
  answer.body = "{}";
  EXPECT_TRUE(client.exchange_code("c", "r", "v").error().is_invalid_response());
  answer.status = 300;
  EXPECT_EQ(client.exchange_code("c", "r", "v").error().rejection()->status, 300);
  answer.status = 199;
  EXPECT_NE(client.exchange_code("c", "r", "v").error().rejection(), nullptr);
}

TEST(OAuthClientTest, ABodyCutAfterTheHeadIsJudgedByTheStatus) {
  using stand_ins::StandInChunk;
  using stand_ins::StandInStreamEnd;
  struct Case {
    const char* name;
    stand_ins::StandInResponse answer;
    const char* failure;  // the display text, after the endpoint URL where it holds one
    const char* debug_end;
  };
  const Case cases[] = {
      {"rejection cut in its body",
       {.status = 400, .headers = {{"X-Request-Id", "req-1"}}, .chunks = {StandInChunk{R"({"error":"invalid_gr)"}},
        .streamEnd = StandInStreamEnd::dropConnection},
       "token endpoint returned status 400 Bad Request: unknown error (request id: req-1)",
       R"(, body_read_error: Some("error sending request for url (URL): )"},
      {"success cut in its body",
       {.status = 200, .chunks = {StandInChunk{R"({"id_token":")"}}, .streamEnd = StandInStreamEnd::dropConnection},
       "OAuth token response is invalid", "InvalidResponse"},
      {"rejection read whole",
       {.status = 400, .body = R"({"error":"invalid_grant"})"},
       "token endpoint returned status 400 Bad Request: invalid_grant", ", body_read_error: None }"},
      {"no answer at all", {.dropConnection = true}, "OAuth token request failed: error sending request for url (URL): ",
       "Transport(\"error sending request for url (URL): "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stand_ins::LoopbackHttpsServer issuer(std::nullopt, [&](const stand_ins::StandInRequest&) { return c.answer; });
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(issuer.port()) + "/oauth/token";
    const TokenRequestSender sender = default_token_request_sender();
    const OAuthClient client{.token_endpoint = endpoint, .client_id = "cid", .json_body = false, .send = sender};
    const auto exchanged = client.exchange_code("code-1", "http://localhost:1455/auth/callback", "verifier-1");
    ASSERT_FALSE(exchanged.has_value());
    const auto with_url = [&](std::string text) {
      if (const auto at = text.find("(URL)"); at != std::string::npos) text.replace(at, 5, "(" + endpoint + ")");
      return text;
    };
    EXPECT_TRUE(exchanged.error().to_string().starts_with(with_url(c.failure))) << exchanged.error().to_string();
    EXPECT_NE(exchanged.error().debug_string().find(with_url(c.debug_end)), std::string::npos)
        << exchanged.error().debug_string();
    if (const TokenRejection* rejection = exchanged.error().rejection()) {
      EXPECT_EQ(rejection->body_read_error.has_value(), c.answer.chunks.size() == 1);
    }
  }
}

TEST(TokenEndpointTest, TrailingSlashesDropped) {
  EXPECT_EQ(token_endpoint_for("https://a.test//"), "https://a.test/oauth/token");
  EXPECT_EQ(token_endpoint_for("https://a.test"), "https://a.test/oauth/token");
}

}  // namespace
}  // namespace vaded_login::oauth
