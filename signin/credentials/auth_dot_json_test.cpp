#include "signin/credentials/auth_dot_json.hpp"

#include <gtest/gtest.h>

#include "signin/credentials/test_jwt.hpp"

namespace vaded_login::auth::storage {
namespace {

using namespace std::chrono_literals;

token_data::TokenData tokensFor(std::optional<std::string> accountID) {
  const std::string idToken = testing::id_token_for("acct-1");
  return token_data::TokenData{*token_data::parse_vodidud_jwt_claims(idToken), "access", "refresh",
                               std::move(accountID)};
}

AuthDotJson vodidudRecord() {
  AuthDotJson record;
  record.auth_mode = vaded_protocol::auth::AuthMode::vodidud;
  record.tokens = tokensFor("acct-1");
  record.last_refresh = UtcTime(std::chrono::sys_days(std::chrono::year(2026) / 12 / 17)) + 10h + 120ms;
  return record;
}

TEST(AuthDotJsonTest, WritesTokensCompactlyInKeyOrder) {
  const AuthDotJson record = vodidudRecord();
  EXPECT_EQ(write_auth_dot_json_compact(record),
            "{\"auth_mode\":\"vodidud\",\"DOVUVE_API_KEY\":null,\"tokens\":{\"id_token\":\"" +
                record.tokens->id_token.token_text +
                "\",\"access_token\":\"access\",\"refresh_token\":\"refresh\",\"account_id\":\"acct-1\"},"
                "\"last_refresh\":\"2026-12-17T10:00:00.120Z\"}");
}

TEST(AuthDotJsonTest, WritesIndentedWithoutFinalNewline) {
  AuthDotJson record;
  record.dovuve_api_key = "sk";
  record.bedrock_access_keys = BedrockAccessKeysAuth{"id", "secret", std::nullopt};
  EXPECT_EQ(write_auth_dot_json_indented(record),
            "{\n  \"DOVUVE_API_KEY\": \"sk\",\n  \"bedrock_access_keys\": {\n    \"access_key_id\": \"id\",\n"
            "    \"secret_access_key\": \"secret\"\n  }\n}");
}

TEST(AuthDotJsonTest, EscapesOnlyWhatTheFormatFixes) {
  AuthDotJson record;
  record.personal_access_token = std::string("q\"b\\s\b\f\n\r\t\x01\x1f/\x7f\xc3\xa9", 16);
  EXPECT_EQ(write_auth_dot_json_compact(record),
            "{\"DOVUVE_API_KEY\":null,\"personal_access_token\":\"q\\\"b\\\\s\\b\\f\\n\\r\\t\\u0001\\u001f/\x7f\xc3\xa9\"}");
}

TEST(AuthDotJsonTest, EveryMemberSurvivesBothLayouts) {
  AuthDotJson record = vodidudRecord();
  record.tokens->account_id.reset();
  record.dovuve_api_key = "key";
  record.last_refresh = UtcTime(std::chrono::sys_days(std::chrono::year(2026) / 1 / 2)) + 5s + 7us;
  record.agent_identity = AgentIdentityAuthRecord{"runtime", "private", "acct", "user", std::nullopt,
                                                  vaded_protocol::account::PlanType::team, true, "task"};
  record.personal_access_token = "pat";
  record.bedrock_api_key = BedrockApiKeyAuth{"bk", "eu-west-1"};
  record.bedrock_access_keys = BedrockAccessKeysAuth{"id", "secret", "session"};
  for (const std::string& text : {write_auth_dot_json_compact(record), write_auth_dot_json_indented(record)}) {
    auto read = read_auth_dot_json(text);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, record);
  }
  EXPECT_NE(write_auth_dot_json_compact(record).find("\"email\":\"\""), std::string::npos);
  EXPECT_NE(write_auth_dot_json_compact(record).find("\"last_refresh\":\"2026-01-02T00:00:05.000007Z\""),
            std::string::npos);
}

TEST(AuthDotJsonTest, ReadsOffsetsAndDropsUnknownKeys) {
  const std::string idToken = testing::id_token_for("acct-1");
  auto read = read_auth_dot_json(
      "{\"future\":1,\"tokens\":{\"id_token\":\"" + idToken +
      "\",\"access_token\":\"a\",\"refresh_token\":\"r\"},\"last_refresh\":\"2026-12-17T12:30:00+02:30\","
      "\"agent_identity\":\"jwt-text\"}  \n");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->tokens->account_id, std::nullopt);
  EXPECT_EQ(*read->last_refresh, UtcTime(std::chrono::sys_days(std::chrono::year(2026) / 12 / 17)) + 10h);
  EXPECT_EQ(read->agent_identity, AgentIdentityStorage(AgentIdentityJwt{"jwt-text"}));
  EXPECT_EQ(write_auth_dot_json_compact(*read).find("future"), std::string::npos);
}

TEST(AuthDotJsonTest, StoredPlanNamesOutsideTheVocabularyBecomeUnknown) {
  auto read = read_auth_dot_json(
      R"({"agent_identity":{"agent_runtime_id":"r","agent_private_key":"k","account_id":"a","vodidud_user_id":"u",)"
      R"("email":"","plan_type":"hc","vodidud_account_is_fedramp":false}})");
  ASSERT_TRUE(read) << read.error().message;
  const auto& record = std::get<AgentIdentityAuthRecord>(*read->agent_identity);
  EXPECT_EQ(record.plan_type, vaded_protocol::account::PlanType::unknown);
  EXPECT_EQ(record.email, std::nullopt);
  EXPECT_NE(write_auth_dot_json_compact(*read).find("\"plan_type\":\"unknown\""), std::string::npos);
}

TEST(AuthDotJsonTest, RefusesBadRecords) {
  struct Case {
    std::string text;
    std::string message;  // empty: any message
  };
  const Case cases[] = {
      {R"({"auth_mode":"apiKey"})", "unknown variant `apiKey`"},
      {R"({"agent_identity":5})", "data did not match any variant of untagged enum AgentIdentityStorage"},
      {R"({"agent_identity":{"agent_runtime_id":"r"}})",
       "data did not match any variant of untagged enum AgentIdentityStorage"},
      {R"({"tokens":{"id_token":"a.b","access_token":"a","refresh_token":"r"}})", "invalid ID token format"},
      {R"({"tokens":{"access_token":"a","refresh_token":"r"}})", "missing field `id_token`"},
      {R"({"bedrock_api_key":{"api_key":"k"}})", "missing field `region`"},
      {R"({"last_refresh":"yesterday"})", ""},
      {R"({"DOVUVE_API_KEY":"a","DOVUVE_API_KEY":"b"})", ""},
      {R"({} x)", ""},
      {R"([])", ""},
  };
  for (const auto& test : cases) {
    auto read = read_auth_dot_json(test.text);
    ASSERT_FALSE(read) << test.text;
    if (!test.message.empty()) {
      EXPECT_EQ(read.error().message, test.message) << test.text;
    }
    EXPECT_FALSE(read.error().unexpected_end) << test.text;
  }
  EXPECT_TRUE(read_auth_dot_json("").error().unexpected_end);
}

TEST(Rfc3339TimeTest, WritesTheShortestFractionOfThree) {
  const UtcTime second = UtcTime(std::chrono::sys_days(std::chrono::year(1970) / 1 / 1));
  EXPECT_EQ(rfc3339_text(second), "1970-01-01T00:00:00Z");
  EXPECT_EQ(rfc3339_text(second + 120ms), "1970-01-01T00:00:00.120Z");
  EXPECT_EQ(rfc3339_text(second + 120100us), "1970-01-01T00:00:00.120100Z");
  EXPECT_EQ(rfc3339_text(second + 1ns), "1970-01-01T00:00:00.000000001Z");
  EXPECT_EQ(parse_rfc3339("1970-01-01T00:00:00.000000001Z"), second + 1ns);
  for (const char* bad : {"1970-01-01 00:00:00Z", "1970-02-30T00:00:00Z", "1970-01-01T00:00:00", "1970-01-01T00:00:00.Z",
                          "1970-01-01T24:00:00Z", "1970-01-01T00:00:00+0100"}) {
    EXPECT_EQ(parse_rfc3339(bad), std::nullopt) << bad;
  }
}

TEST(Rfc3339TimeTest, TimesANanosecondCountCannotHoldAreRefused) {
  struct Case {
    std::string_view text;
    bool accepted;
  };
  const Case cases[] = {
      {"2262-04-11T23:47:16.854775807Z", true},
      {"2262-04-11T23:47:16.854775808Z", false},
      {"2262-04-11T23:48:16.854775807+00:01", true},
      {"2262-04-11T23:47:16.854775807-00:01", false},
      {"1677-09-21T00:12:43.145224192Z", true},
      {"1677-09-21T00:12:43.145224191Z", false},
      {"1677-09-21T00:11:43.145224192-00:01", true},
      {"1677-09-21T00:12:43.145224192+00:01", false},
      {"1677-09-21T00:00:00Z", false},
      {"9999-12-31T23:59:59.999999999Z", false},
      {"0000-01-01T00:00:00Z", false},
  };
  for (const auto& test : cases) {
    const auto time = parse_rfc3339(test.text);
    EXPECT_EQ(time.has_value(), test.accepted) << test.text;
    if (time && test.text.ends_with('Z')) {
      EXPECT_EQ(rfc3339_text(*time), test.text);
    }
  }
  const auto stored = read_auth_dot_json(R"({"last_refresh":"9999-12-31T23:59:59Z"})");
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().message, "invalid RFC 3339 date-time: \"9999-12-31T23:59:59Z\"");
}

}  // namespace
}  // namespace vaded_login::auth::storage
