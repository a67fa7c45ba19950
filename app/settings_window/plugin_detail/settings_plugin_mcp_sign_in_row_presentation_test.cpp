// What an MCP server's sign-in row shows for its status, a running sign-in and the last completion.
#include "app/settings_window/plugin_detail/settings_plugin_mcp_sign_in_row_presentation.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Row = SettingsPluginMcpSignInRowPresentation;
using Kind = AgentMcpAuthenticationStatus::Kind;

AgentMcpServer server(Kind kind) {
  AgentMcpServer made;
  made.name = "docs";
  made.authentication.kind = kind;
  if (kind == Kind::unknown) made.authentication.unknownText = "deviceCode";
  return made;
}

TEST(SettingsPluginMcpSignInRowPresentationTest, TheStatusPartFollowsTheSignInFirstThenTheStatus) {
  struct Case {
    const char* name;
    Kind kind;
    bool authenticating;
    std::optional<bool> lastSucceeded;
    Row::Status status;
    std::optional<SettingsText> text;
    bool failure;
    bool button;
  };
  const Case cases[] = {
      {"not signed in", Kind::notLoggedIn, false, {}, Row::Status::notSignedIn, {}, false, true},
      {"not signed in after a failed sign-in",
       Kind::notLoggedIn,
       false,
       false,
       Row::Status::notSignedIn,
       {},
       true,
       true},
      {"not signed in after a sign-in that succeeded",
       Kind::notLoggedIn,
       false,
       true,
       Row::Status::notSignedIn,
       {},
       false,
       true},
      {"signing in", Kind::notLoggedIn, true, false, Row::Status::signingIn, kSettingsExtensionsMcpAwaitingOAuth, false,
       false},
      {"signing in although a token is reported",
       Kind::bearerToken,
       true,
       {},
       Row::Status::signingIn,
       kSettingsExtensionsMcpAwaitingOAuth,
       false,
       false},
      {"signing in although signed in",
       Kind::oAuth,
       true,
       {},
       Row::Status::signingIn,
       kSettingsExtensionsMcpAwaitingOAuth,
       false,
       false},
      {"token", Kind::bearerToken, false, false, Row::Status::token, kSettingsExtensionsMcpTokenConnected, false,
       false},
      {"signed in", Kind::oAuth, false, false, Row::Status::signedIn, kSettingsExtensionsMcpSignedIn, false, false},
      {"unrecognised",
       Kind::unknown,
       false,
       {},
       Row::Status::unrecognised,
       kSettingsExtensionsMcpUnknown,
       false,
       false},
      {"unsupported", Kind::unsupported, false, {}, Row::Status::notSupported, {}, false, false},
  };
  for (const auto& c : cases) {
    std::map<std::string, AgentMcpOAuthCompletion> completions;
    if (c.lastSucceeded) completions["docs"] = {*c.lastSucceeded, std::nullopt};
    completions["other"] = {false, "denied"};
    const auto row = Row::make(server(c.kind), c.authenticating, completions);
    EXPECT_EQ(row.status, c.status) << c.name;
    EXPECT_EQ(row.statusText, c.text) << c.name;
    EXPECT_EQ(row.showsFailure, c.failure) << c.name;
    EXPECT_EQ(row.showsAuthenticate, c.button) << c.name;
  }
}

TEST(SettingsPluginMcpSignInRowPresentationTest, TheTitleIsTheInformationsTitleElseTheName) {
  auto docs = server(Kind::oAuth);
  EXPECT_EQ(Row::make(docs, false, {}).title, "docs");
  docs.information = AgentMcpServerInformation{};
  docs.information->name = "docs-server";
  EXPECT_EQ(Row::make(docs, false, {}).title, "docs");
  docs.information->title = "Team Docs";
  EXPECT_EQ(Row::make(docs, false, {}).title, "Team Docs");
}

}  // namespace
}  // namespace wayfern
