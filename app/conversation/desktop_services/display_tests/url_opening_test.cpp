// The openers of addresses on a desktop of the test's own: what they hand on is checked at the stand-in
// browser the desktop starts.
#include <gtest/gtest.h>

#include "app/conversation/desktop_services/oauth/macos_agent_oauth_authorization_opener.hpp"
#include "app/conversation/desktop_services/display_tests/stand_in_desktop.hpp"
#include "app/conversation/desktop_services/url_opening/macos_conversation_external_url_opener.hpp"

namespace wayfern {
namespace {

using testing::StandInDesktop;

class URLOpeningTest : public ::testing::Test {
 protected:
  void SetUp() override { desktop.forgetReport(StandInDesktop::kBrowser); }
  StandInDesktop& desktop = StandInDesktop::shared();
};

TEST_F(URLOpeningTest, AConversationAddressReachesTheDefaultBrowserOnlyWhenItPassesTheChecks) {
  MacOSConversationExternalURLOpener opener;
  const ConversationExternalURLSource markdown{ConversationExternalURLSource::Markdown{}};
  const ConversationExternalURLSource vadedApps{ConversationExternalURLSource::McpElicitation{"vaded_apps"}};
  EXPECT_EQ(opener.open({markdown, "http://example.com/plain"}),
            std::unexpected(ConversationExternalURLOpenFailure::unsupportedScheme));
  EXPECT_EQ(opener.open({vadedApps, "https://elsewhere.example.com/"}),
            std::unexpected(ConversationExternalURLOpenFailure::untrustedVadedAppsHost));

  ASSERT_TRUE(opener.open({markdown, "https://example.com/page?q=1#part"}));
  EXPECT_EQ(desktop.awaitReport(StandInDesktop::kBrowser), "https://example.com/page?q=1#part\nend\n");
}

TEST_F(URLOpeningTest, AnOAuthAddressReachesTheDefaultBrowserOnlyWhenItPassesTheChecks) {
  MacOSAgentOAuthAuthorizationOpener opener;
  EXPECT_EQ(opener.openAuthorizationURL("docs", "https://user:secret@auth.example.com/authorize"),
            std::unexpected(AgentOAuthAuthorizationOpenFailure::embeddedCredentials));
  EXPECT_EQ(opener.openAuthorizationURL("", "https://auth.example.com/authorize"),
            std::unexpected(AgentOAuthAuthorizationOpenFailure::invalidURL));

  ASSERT_TRUE(opener.openAuthorizationURL("docs", "HTTPS://auth.example.com/authorize?state=s1"));
  EXPECT_EQ(desktop.awaitReport(StandInDesktop::kBrowser), "HTTPS://auth.example.com/authorize?state=s1\nend\n");
}

}  // namespace
}  // namespace wayfern
