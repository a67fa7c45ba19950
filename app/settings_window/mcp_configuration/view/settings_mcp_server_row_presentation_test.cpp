#include "app/settings_window/mcp_configuration/view/settings_mcp_server_row_presentation.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using RowStartup = AgentMcpStartupStatus::Kind;
using RowAuthentication = AgentMcpAuthenticationStatus::Kind;
using RowColour = SettingsMcpStatusColour;

AgentMcpTool presentedTool(std::string name, std::optional<std::string> title, std::optional<std::string> description) {
  AgentMcpTool tool;
  tool.name = std::move(name);
  tool.title = std::move(title);
  tool.description = std::move(description);
  return tool;
}

AgentMcpResource presentedResource(std::string name, std::optional<std::string> title) {
  AgentMcpResource resource;
  resource.uri = "docs://" + name;
  resource.name = std::move(name);
  resource.title = std::move(title);
  return resource;
}

AgentMcpServer presentedServer(RowAuthentication authentication) {
  AgentMcpServer server;
  server.name = "docs";
  server.authentication.kind = authentication;
  return server;
}

TEST(SettingsMcpServerRowPresentationTest, StatusDotTextAndSignInFollowTheFirstMatchingCondition) {
  struct Case {
    const char* what;
    bool isEnabled;
    std::optional<RowStartup> startup;  // none: no entry for the server
    RowAuthentication authentication;
    bool awaiting;
    bool pending;
    RowColour colour;
    SettingsText text;
    bool showsSignIn;
    bool signInEnabled;
  };
  const Case cases[] = {
      {"disabled, even when it needs a sign-in", false, RowStartup::ready, RowAuthentication::notLoggedIn, false, false,
       RowColour::secondary, kSettingsExtensionsMcpDisabled, false, false},
      {"starting", true, RowStartup::starting, RowAuthentication::notLoggedIn, false, false, RowColour::orange,
       kSettingsExtensionsMcpStarting, true, true},
      {"failed whatever the authentication", true, RowStartup::failed, RowAuthentication::oAuth, false, false, RowColour::red,
       kSettingsExtensionsMcpFailed, false, false},
      {"cancelled", true, RowStartup::cancelled, RowAuthentication::unsupported, false, false, RowColour::secondary,
       kSettingsExtensionsMcpCancelled, false, false},
      {"unknown startup", true, RowStartup::unknown, RowAuthentication::unsupported, false, false, RowColour::secondary,
       kSettingsExtensionsMcpUnknown, false, false},
      {"no status counts as ready", true, std::nullopt, RowAuthentication::unsupported, false, false, RowColour::green,
       kSettingsExtensionsMcpNoSignIn, false, false},
      {"needs sign-in", true, RowStartup::ready, RowAuthentication::notLoggedIn, false, false, RowColour::orange,
       kSettingsExtensionsMcpSignInRequired, true, true},
      {"sign-in request running", true, RowStartup::ready, RowAuthentication::notLoggedIn, false, true, RowColour::orange,
       kSettingsExtensionsMcpSignInRequired, true, false},
      {"browser sign-in outstanding keeps the orange dot", true, RowStartup::ready, RowAuthentication::notLoggedIn, true, false,
       RowColour::orange, kSettingsExtensionsMcpAwaitingOAuth, true, false},
      {"signed in", true, RowStartup::ready, RowAuthentication::oAuth, false, false, RowColour::green,
       kSettingsExtensionsMcpSignedIn, false, false},
      {"bearer token", true, RowStartup::ready, RowAuthentication::bearerToken, false, false, RowColour::green,
       kSettingsExtensionsMcpTokenConnected, false, false},
      {"unknown authentication", true, RowStartup::ready, RowAuthentication::unknown, false, false, RowColour::secondary,
       kSettingsExtensionsMcpUnknown, false, false},
  };
  for (const auto& testCase : cases) {
    SettingsMcpServerRowSources sources;
    if (testCase.startup) sources.startupStatuses["docs"].kind = *testCase.startup;
    if (testCase.awaiting) sources.awaitingOAuthServerNames.insert("docs");
    if (testCase.pending) sources.pendingOAuthServerNames.insert("docs");
    const auto row =
        SettingsMcpServerRowPresentation::make(presentedServer(testCase.authentication), testCase.isEnabled, sources);
    EXPECT_EQ(row.statusColour, testCase.colour) << testCase.what;
    EXPECT_EQ(row.statusText, testCase.text) << testCase.what;
    EXPECT_EQ(row.showsSignIn, testCase.showsSignIn) << testCase.what;
    EXPECT_EQ(row.signInEnabled, testCase.signInEnabled) << testCase.what;
  }
}

TEST(SettingsMcpServerRowPresentationTest, NamesListsAndInformationAreShownAsReported) {
  AgentMcpServer server = presentedServer(RowAuthentication::unsupported);
  server.information.emplace();
  server.information->name = "Docs Server";
  server.information->version = "1.2";
  auto row = SettingsMcpServerRowPresentation::make(server, true, {});
  EXPECT_EQ(row.displayName, "docs") << "information without a title: the server's own name";
  EXPECT_EQ(row.toolCount, 0u);
  EXPECT_FALSE(row.toolList);
  EXPECT_TRUE(row.hasInformation);
  EXPECT_EQ(row.version, "1.2");

  server.information->title = "Docs";
  server.tools = {presentedTool("a", std::nullopt, "x"), presentedTool("b", std::nullopt, std::nullopt),
                  presentedTool("c", "C", "")};
  server.resourceTemplates.emplace_back();
  server.resourceTemplates[0].uriTemplate = "file:///{path}";
  server.resourceTemplates[0].name = "file";
  server.resourceTemplates[0].description = "a file";
  row = SettingsMcpServerRowPresentation::make(server, true, {});
  EXPECT_EQ(row.displayName, "Docs");
  EXPECT_EQ(row.toolCount, 3u);
  EXPECT_EQ(row.toolList, "a \u2014 x, b, C");
  EXPECT_EQ(row.templateList, "file \u2014 a file");
  EXPECT_EQ(settingsMcpResourceTitle(presentedResource("readme", std::nullopt)), "readme");
  EXPECT_EQ(settingsMcpResourceTitle(presentedResource("readme", "Read Me")), "Read Me");
}

TEST(SettingsMcpServerRowPresentationTest, OnlyWebAddressesWithAHostAndNoUserInformationGetTheWebsiteButton) {
  const std::pair<const char*, bool> cases[] = {
      {"https://docs.example.test/mcp?x=1", true},
      {"http://docs.example.test", true},
      {"not a url", false},
      {"file:///etc/passwd", false},
      {"smb://share.example.test/x", false},
      {"vscode://open", false},
      {"https://user:secret@docs.example.test/", false},
      {"https:///path-only", false},
  };
  for (const auto& [text, openable] : cases) {
    const auto website = settingsMcpOpenableWebsite(text);
    EXPECT_EQ(website.has_value(), openable) << text;
    if (website) {
      EXPECT_EQ(*website, text) << "opened as reported";
    }
  }
}

}  // namespace
}  // namespace wayfern
