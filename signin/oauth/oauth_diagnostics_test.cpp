#include "signin/oauth/oauth_diagnostics.hpp"

#include <gtest/gtest.h>

namespace vaded_login::oauth {
namespace {

TEST(SanitizeURLTest, RemovesUserInformationFragmentAndSensitiveValues) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"https://user:pw@Auth.Example.TEST/oauth/token?code=abc&state=xyz&client_id=c1#frag",
       "https://auth.example.test/oauth/token?code=%3Credacted%3E&state=%3Credacted%3E&client_id=c1"},
      {"https://a.test/p?CODE=1&Access_Token=2&code_challenge=3&%63ode=4",
       "https://a.test/p?CODE=%3Credacted%3E&Access_Token=%3Credacted%3E&code_challenge=3&code=%3Credacted%3E"},
      {"https://a.test/p?", "https://a.test/p"},
      {"https://a.test/p?&&", "https://a.test/p"},
      {"https://a.test/p?flag", "https://a.test/p?flag="},
      {"https://a.test", "https://a.test/"},
      {"", "<invalid-url>"},
      {"with spaces and no scheme", "<invalid-url>"},
      {"/auth/callback", "<invalid-url>"},
  };
  for (const Case& test : cases) EXPECT_EQ(sanitize_url_for_logging(test.input), test.expected) << test.input;
}

TEST(RedactRequestSecretsTest, EveryFormOfEverySecret) {
  EXPECT_EQ(redact_request_secrets("abc", {}), "abc");
  EXPECT_EQ(redact_request_secrets("abc", {""}), "abc");
  const std::string secret = "a b/\"c";
  const std::string text = "form a+b%2F%22c json a b/\\\"c raw a b/\"c";
  EXPECT_EQ(redact_request_secrets(text, {secret}), "form [REDACTED] json [REDACTED] raw [REDACTED]");
  EXPECT_EQ(redact_request_secrets("code1 and verifier2 code1", {"code1", "verifier2"}),
            "[REDACTED] and [REDACTED] [REDACTED]");
}

}  // namespace
}  // namespace vaded_login::oauth
