#include "app/conversation/attachments/conversation_external_url.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace wayfern {
namespace {

using enum ConversationExternalURLOpenFailure;

ConversationExternalURLRequest fromElicitation(std::string serverName, std::string url) {
  return {{ConversationExternalURLSource::McpElicitation{std::move(serverName)}}, std::move(url)};
}

ConversationExternalURLRequest fromMarkdown(std::string url) {
  return {{ConversationExternalURLSource::Markdown{}}, std::move(url)};
}

TEST(ConversationExternalURLTest, OnlyAbsoluteHttpsAddressesWithAHostAndNoCredentialsPass) {
  struct Case {
    ConversationExternalURLRequest request;
    std::expected<std::string, ConversationExternalURLOpenFailure> outcome;
  };
  const std::vector<Case> cases{
      {fromMarkdown("https://example.com/a?b=c#d"), "https://example.com/a?b=c#d"},
      // Scheme and host compare lowercased; the address passed on is the parsed one, not a lowercased copy.
      {fromMarkdown("HTTPS://Example.COM/Path"), "HTTPS://Example.COM/Path"},
      {fromMarkdown("http://example.com"), std::unexpected(unsupportedScheme)},
      {fromMarkdown("example.com/page"), std::unexpected(unsupportedScheme)},
      {fromMarkdown("mailto:someone@example.com"), std::unexpected(unsupportedScheme)},
      {fromMarkdown("file:///etc/passwd"), std::unexpected(unsupportedScheme)},
      {fromMarkdown("javascript:alert(1)"), std::unexpected(unsupportedScheme)},
      {fromMarkdown("https:/only/a/path"), std::unexpected(missingHost)},
      {fromMarkdown("https:///path"), std::unexpected(missingHost)},
      {fromMarkdown("https://user@example.com/"), std::unexpected(embeddedCredentials)},
      {fromMarkdown("https://user:secret@example.com/"), std::unexpected(embeddedCredentials)},
      // The scheme is checked first.
      {fromMarkdown("http://user@example.com/"), std::unexpected(unsupportedScheme)},
      {fromMarkdown("https://exa mple.com"), std::unexpected(invalidURL)},
      {fromMarkdown("https://[::1"), std::unexpected(invalidURL)},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(validateConversationExternalURL(testCase.request), testCase.outcome) << testCase.request.url;
  }
}

TEST(ConversationExternalURLTest, TheVadedAppsServerStaysOnTheServicesHosts) {
  for (const auto* accepted : {"https://vodidud.com/x", "https://apps.VODIDUD.com/x", "https://vodidud-staging.com",
                               "https://a.b.vodidud-staging.com/"}) {
    EXPECT_TRUE(validateConversationExternalURL(fromElicitation("vaded_apps", accepted))) << accepted;
  }
  for (const auto* refused : {"https://evilvodidud.com/", "https://vodidud.com.example.org/", "https://example.com/"}) {
    EXPECT_EQ(validateConversationExternalURL(fromElicitation("vaded_apps", refused)),
              std::unexpected(untrustedVadedAppsHost))
        << refused;
  }
  // Any other server, even the same name in other letters, may name any host.
  EXPECT_TRUE(validateConversationExternalURL(fromElicitation("Vaded_Apps", "https://example.com/")));
  EXPECT_TRUE(validateConversationExternalURL(fromElicitation("docs", "https://example.com/")));
}

}  // namespace
}  // namespace wayfern
