#include "app/agent_tools/extensions/agent_oauth_authorization_opening.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using enum AgentOAuthAuthorizationOpenFailure;

struct AuthorizationCase {
  const char* serverName;
  const char* url;
  std::expected<std::string, AgentOAuthAuthorizationOpenFailure> expected;
};

TEST(ValidateOAuthAuthorizationURLTest, AcceptsHttpsWithAHostAndRefusesTheRestInOrder) {
  const AuthorizationCase cases[] = {
      {"docs", "https://auth.example.com/authorize?client_id=a&state=b", "https://auth.example.com/authorize?client_id=a&state=b"},
      {"docs", "HTTPS://auth.example.com/authorize", "HTTPS://auth.example.com/authorize"},
      {"", "https://auth.example.com/authorize", std::unexpected(invalidURL)},
      {"", "http://auth.example.com/", std::unexpected(invalidURL)},
      {"docs", "https://auth example.com/", std::unexpected(invalidURL)},
      {"docs", "http://auth.example.com/authorize", std::unexpected(unsupportedScheme)},
      {"docs", "/authorize", std::unexpected(unsupportedScheme)},
      {"docs", "javascript:alert(1)", std::unexpected(unsupportedScheme)},
      {"docs", "https:///authorize", std::unexpected(missingHost)},
      {"docs", "https:authorize", std::unexpected(missingHost)},
      {"docs", "https://user:secret@auth.example.com/", std::unexpected(embeddedCredentials)},
      {"docs", "https://user@auth.example.com/", std::unexpected(embeddedCredentials)},
      {"docs", "https://@auth.example.com/", std::unexpected(embeddedCredentials)},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(validateOAuthAuthorizationURL(test.serverName, test.url), test.expected)
        << "server \"" << test.serverName << "\", " << test.url;
  }
}

}  // namespace
}  // namespace wayfern
