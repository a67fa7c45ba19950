// The draft as the editor fills it in: how it is made from a configuration, when Save may be pressed,
// its analytics attributes, the configuration it becomes (what carries over from the server it was
// made from) and which of the handle's rules each typed field meets.
#include "app/settings_window/mcp_configuration/settings_mcp_configuration_draft.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace wayfern {
namespace {

AgentMcpConfiguration httpsServer() {
  AgentMcpHTTPSConfiguration https;
  https.name = "docs";
  https.url = "https://h.example/mcp";
  https.authentication = AgentMcpAuthenticationMode::oAuth;
  https.bearerTokenEnvironmentVariable = "DOCS_TOKEN";
  https.httpHeaders = AgentMcpTextMap{{"X-Team", "core"}};
  https.environmentHTTPHeaders = AgentMcpTextMap{{"Authorization", "DOCS_AUTH"}};
  https.shared.environmentID = "env-1";
  https.shared.enabled = false;
  https.shared.required = true;
  https.shared.supportsParallelToolCalls = true;
  https.shared.startupTimeoutSeconds = 2.5;
  https.shared.toolTimeoutSeconds = 30;
  https.shared.approvalMode = AgentMcpToolApprovalMode::prompt;
  https.shared.enabledTools = std::vector<std::string>{"search"};
  https.shared.disabledTools = std::vector<std::string>{};
  https.shared.oauthScopes = std::vector<std::string>{"read", "write"};
  https.shared.tools = {{"search", {AgentMcpToolApprovalMode::approve}}};
  https.oauthClientID = "client";
  https.oauthResource = "https://h.example/";
  return AgentMcpConfiguration{https};
}

AgentMcpConfiguration stdioServer() {
  AgentMcpStdioConfiguration stdio;
  stdio.name = "files";
  stdio.command = "npx";
  stdio.arguments = {"-y", "pkg"};
  stdio.environment = AgentMcpTextMap{{"ROOT", "/srv"}};
  stdio.inheritedEnvironment = {AgentMcpEnvironmentVariable::inherited("HOME")};
  stdio.workingDirectory = "/srv";
  stdio.shared.enabled = true;
  stdio.shared.required = true;
  stdio.shared.startupTimeoutSeconds = 5;
  stdio.shared.tools = {{"read", {}}};
  return AgentMcpConfiguration{stdio};
}

TEST(SettingsMcpConfigurationDraftTest, TransportsKeepTheirOrderAndTexts) {
  ASSERT_EQ(allSettingsMcpTransports(), (std::vector{SettingsMcpTransport::https, SettingsMcpTransport::stdio}));
  EXPECT_EQ(textValue(SettingsMcpTransport::https), "https");
  EXPECT_EQ(textValue(SettingsMcpTransport::stdio), "stdio");
}

TEST(SettingsMcpConfigurationDraftTest, IsMadeFromNothingOrFromEitherTransport) {
  const auto blank = SettingsMcpConfigurationDraft::make();
  EXPECT_FALSE(blank.originalName);
  EXPECT_FALSE(blank.originalConfiguration);
  EXPECT_EQ(blank.transport, SettingsMcpTransport::https);
  EXPECT_EQ(blank.authentication, AgentMcpAuthenticationMode::none);
  EXPECT_TRUE(blank.name.empty() && blank.url.empty() && blank.command.empty() && blank.arguments.empty() &&
              blank.workingDirectory.empty());
  EXPECT_TRUE(blank.enabled);
  EXPECT_FALSE(blank.required);
  EXPECT_NE(blank.id, SettingsMcpConfigurationDraft::make().id) << "every draft has an id of its own";

  const auto https = SettingsMcpConfigurationDraft::make(httpsServer());
  EXPECT_EQ(https.originalName, "docs");
  EXPECT_EQ(https.originalConfiguration, httpsServer());
  EXPECT_EQ(https.name, "docs");
  EXPECT_EQ(https.transport, SettingsMcpTransport::https);
  EXPECT_EQ(https.url, "https://h.example/mcp");
  EXPECT_EQ(https.authentication, AgentMcpAuthenticationMode::oAuth);
  EXPECT_TRUE(https.command.empty() && https.arguments.empty() && https.workingDirectory.empty());
  EXPECT_FALSE(https.enabled);
  EXPECT_TRUE(https.required);

  const auto stdio = SettingsMcpConfigurationDraft::make(stdioServer());
  EXPECT_EQ(stdio.originalName, "files");
  EXPECT_EQ(stdio.transport, SettingsMcpTransport::stdio);
  EXPECT_TRUE(stdio.url.empty());
  EXPECT_EQ(stdio.authentication, AgentMcpAuthenticationMode::none);
  EXPECT_EQ(stdio.command, "npx");
  EXPECT_EQ(stdio.arguments, "-y\npkg");
  EXPECT_EQ(stdio.workingDirectory, "/srv");
  EXPECT_TRUE(stdio.enabled);
  EXPECT_TRUE(stdio.required);

  auto bare = std::get<AgentMcpStdioConfiguration>(stdioServer().transport);
  bare.arguments.clear();
  bare.workingDirectory.reset();
  const auto bareDraft = SettingsMcpConfigurationDraft::make(AgentMcpConfiguration{bare});
  EXPECT_EQ(bareDraft.arguments, "");
  EXPECT_EQ(bareDraft.workingDirectory, "");
}

TEST(SettingsMcpConfigurationDraftTest, CanSaveWithANameAndTheTransportsAddressAsTyped) {
  struct Case {
    SettingsMcpTransport transport;
    std::string name, url, command;
    bool canSave;
  };
  const Case cases[] = {
      {SettingsMcpTransport::https, "", "", "", false},
      {SettingsMcpTransport::https, "docs", "", "", false},
      {SettingsMcpTransport::https, "", "https://h.example/", "", false},
      {SettingsMcpTransport::https, "docs", "https://h.example/", "", true},
      {SettingsMcpTransport::https, " ", " ", "", true},  // untrimmed: a blank counts
      {SettingsMcpTransport::https, "docs", "", "npx", false},
      {SettingsMcpTransport::stdio, "docs", "", "", false},
      {SettingsMcpTransport::stdio, "docs", "https://h.example/", "", false},
      {SettingsMcpTransport::stdio, "docs", "", "npx", true},
      {SettingsMcpTransport::stdio, "", "", "npx", false},
  };
  for (const auto& c : cases) {
    auto draft = SettingsMcpConfigurationDraft::make();
    draft.transport = c.transport;
    draft.name = c.name;
    draft.url = c.url;
    draft.command = c.command;
    EXPECT_EQ(draft.canSave(), c.canSave)
        << textValue(c.transport) << " '" << c.name << "' '" << c.url << "' '" << c.command << "'";
  }
}

TEST(SettingsMcpConfigurationDraftTest, TelemetryAttributesAreExactlyTheFive) {
  EXPECT_EQ(SettingsMcpConfigurationDraft::make().telemetryAttributes(),
            (std::map<std::string, std::string>{{"operation_mode", "create"},
                                                {"transport", "https"},
                                                {"auth_mode", "none"},
                                                {"enabled", "true"},
                                                {"required", "false"}}));
  // A stdio draft keeps the authentication of its last https state.
  auto switched = SettingsMcpConfigurationDraft::make(httpsServer());
  switched.transport = SettingsMcpTransport::stdio;
  EXPECT_EQ(switched.telemetryAttributes(), (std::map<std::string, std::string>{{"operation_mode", "edit"},
                                                                                {"transport", "stdio"},
                                                                                {"auth_mode", "oauth"},
                                                                                {"enabled", "false"},
                                                                                {"required", "true"}}));
}

TEST(SettingsMcpConfigurationDraftTest, ArgumentsAreSplitAtEveryLineFeedAsTyped) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},           {"-y", {"-y"}},   {"-y\npkg", {"-y", "pkg"}},   {"a\n\nb", {"a", "", "b"}},
      {"a\n", {"a", ""}}, {"\n", {"", ""}}, {" a \n\tb", {" a ", "\tb"}},
  };
  for (const auto& [text, arguments] : cases) EXPECT_EQ(settingsMcpArgumentsFromText(text), arguments) << text;
}

TEST(SettingsMcpConfigurationDraftTest, AnUnchangedEditWritesBackTheSameConfiguration) {
  for (const auto& configuration : {httpsServer(), stdioServer()}) {
    EXPECT_EQ(SettingsMcpConfigurationDraft::make(configuration).makeConfiguration(), configuration)
        << configuration.name();
  }
}

TEST(SettingsMcpConfigurationDraftTest, AnEditChangesOnlyWhatTheFormShows) {
  auto renamed = SettingsMcpConfigurationDraft::make(httpsServer());
  renamed.name = "docs2";
  renamed.url = "https://other.example/v2";
  renamed.authentication = AgentMcpAuthenticationMode::none;
  renamed.enabled = true;
  renamed.required = false;
  renamed.command = "ignored";  // the other transport's fields play no part
  auto expected = std::get<AgentMcpHTTPSConfiguration>(httpsServer().transport);
  expected.name = "docs2";
  expected.url = "https://other.example/v2";
  expected.authentication = AgentMcpAuthenticationMode::none;
  expected.shared.enabled = true;
  expected.shared.required = false;
  EXPECT_EQ(renamed.makeConfiguration(), AgentMcpConfiguration{expected});

  auto stdio = SettingsMcpConfigurationDraft::make(stdioServer());
  stdio.command = "node";
  stdio.arguments = "server.js";
  stdio.workingDirectory = "";
  auto expectedStdio = std::get<AgentMcpStdioConfiguration>(stdioServer().transport);
  expectedStdio.command = "node";
  expectedStdio.arguments = {"server.js"};
  expectedStdio.workingDirectory.reset();
  EXPECT_EQ(stdio.makeConfiguration(), AgentMcpConfiguration{expectedStdio});
}

TEST(SettingsMcpConfigurationDraftTest, SwitchingTransportCarriesNothingOfTheOriginalOver) {
  auto toHTTPS = SettingsMcpConfigurationDraft::make(stdioServer());
  toHTTPS.transport = SettingsMcpTransport::https;
  toHTTPS.url = "https://h.example/mcp";
  AgentMcpHTTPSConfiguration https;
  https.name = "files";
  https.url = "https://h.example/mcp";
  https.shared.required = true;
  EXPECT_EQ(toHTTPS.makeConfiguration(), AgentMcpConfiguration{https});

  auto toStdio = SettingsMcpConfigurationDraft::make(httpsServer());
  toStdio.transport = SettingsMcpTransport::stdio;
  toStdio.command = "npx";
  AgentMcpStdioConfiguration stdio;
  stdio.name = "docs";
  stdio.command = "npx";
  stdio.shared.enabled = false;
  stdio.shared.required = true;
  EXPECT_EQ(toStdio.makeConfiguration(), AgentMcpConfiguration{stdio});
}

// Each typed field (and what an edit carries over from the server it was made from) against the
// handle's rules: the code the handle refuses the draft's configuration with, "no configuration"
// when the draft cannot become one, or "" when it is written.
TEST(SettingsMcpConfigurationDraftTest, EveryFieldMeetsTheHandlesRules) {
  using Change = std::function<void(SettingsMcpConfigurationDraft&)>;
  const auto https = [](Change change) {
    return [change](SettingsMcpConfigurationDraft& draft) {
      draft.name = "docs";
      draft.url = "https://h.example/mcp";
      change(draft);
    };
  };
  const auto stdio = [](Change change) {
    return [change](SettingsMcpConfigurationDraft& draft) {
      draft.transport = SettingsMcpTransport::stdio;
      draft.name = "files";
      draft.command = "npx";
      change(draft);
    };
  };
  // An edit of a server whose carried-over settings `edit` changes.
  const auto editedHTTPS = [](std::function<void(AgentMcpHTTPSConfiguration&)> edit) {
    return [edit](SettingsMcpConfigurationDraft& draft) {
      auto base = std::get<AgentMcpHTTPSConfiguration>(httpsServer().transport);
      edit(base);
      draft = SettingsMcpConfigurationDraft::make(AgentMcpConfiguration{base});
    };
  };
  const auto editedStdio = [](std::function<void(AgentMcpStdioConfiguration&)> edit) {
    return [edit](SettingsMcpConfigurationDraft& draft) {
      auto base = std::get<AgentMcpStdioConfiguration>(stdioServer().transport);
      edit(base);
      draft = SettingsMcpConfigurationDraft::make(AgentMcpConfiguration{base});
    };
  };
  const std::string longText(4097, 'x');
  const struct {
    const char* what;
    Change change;
    std::string expected;
  } cases[] = {
      // Names.
      {"a plain name", https([](auto&) {}), ""},
      {"64 bytes", https([](auto& d) { d.name = std::string(64, 'n'); }), ""},
      {"65 bytes", https([](auto& d) { d.name = std::string(65, 'n'); }), "mcpConfigurationInvalidName"},
      {"a blank name", https([](auto& d) { d.name = " "; }), "mcpConfigurationInvalidName"},
      {"a dot", https([](auto& d) { d.name = "my.docs"; }), "mcpConfigurationInvalidName"},
      {"a non-ASCII letter", stdio([](auto& d) { d.name = "dôcs"; }), "mcpConfigurationInvalidName"},
      {"underscore and dash", stdio([](auto& d) { d.name = "my_docs-2"; }), ""},
      {"the host's browser server", stdio([](auto& d) { d.name = "corvane_talvo_browser"; }),
       "mcpConfigurationHostOwnedServerName"},
      // URLs.
      {"upper-case scheme with port and query", https([](auto& d) { d.url = "HTTPS://h.example:8443/mcp?x=1"; }), ""},
      {"http", https([](auto& d) { d.url = "http://h.example/mcp"; }), "mcpConfigurationInvalidURL"},
      {"no host", https([](auto& d) { d.url = "https:///mcp"; }), "mcpConfigurationInvalidURL"},
      {"a relative reference", https([](auto& d) { d.url = "h.example/mcp"; }), "mcpConfigurationInvalidURL"},
      {"a user", https([](auto& d) { d.url = "https://me@h.example/mcp"; }), "mcpConfigurationInvalidURL"},
      {"a password", https([](auto& d) { d.url = "https://me:pw@h.example/mcp"; }), "mcpConfigurationInvalidURL"},
      {"a fragment", https([](auto& d) { d.url = "https://h.example/mcp#part"; }), "mcpConfigurationInvalidURL"},
      {"a space", https([](auto& d) { d.url = "https://h.example/my mcp"; }), "no configuration"},
      {"a leading blank", https([](auto& d) { d.url = " https://h.example/"; }), "no configuration"},
      {"not a URL", https([](auto& d) { d.url = "not a url"; }), "no configuration"},
      // Commands, arguments and the working directory.
      {"an empty command", stdio([](auto& d) { d.command = ""; }), "no configuration"},
      {"a command with a tab", stdio([](auto& d) { d.command = "np\tx"; }), "mcpConfigurationInvalidCommand"},
      {"a command of 4097 bytes", stdio([&](auto& d) { d.command = longText; }), "mcpConfigurationInvalidCommand"},
      {"a command of 4096 bytes", stdio([&](auto& d) { d.command = longText.substr(1); }), ""},
      {"two arguments", stdio([](auto& d) { d.arguments = "-y\npkg"; }), ""},
      {"a trailing line feed", stdio([](auto& d) { d.arguments = "a\n"; }), "mcpConfigurationInvalidArgument"},
      {"a blank line", stdio([](auto& d) { d.arguments = "a\n\nb"; }), "mcpConfigurationInvalidArgument"},
      {"a carriage return", stdio([](auto& d) { d.arguments = "a\r\nb"; }), "mcpConfigurationInvalidArgument"},
      {"a working directory", stdio([](auto& d) { d.workingDirectory = "/srv/mcp"; }), ""},
      {"a working directory with a line feed", stdio([](auto& d) { d.workingDirectory = "/srv\n"; }),
       "mcpConfigurationInvalidWorkingDirectory"},
      // Environment and header entries carried over from the server.
      {"an environment entry without a value", editedStdio([](auto& c) {
         c.environment = AgentMcpTextMap{{"ROOT", ""}};
       }),
       "mcpConfigurationInvalidEnvironment"},
      {"an inherited name with a dot",
       editedStdio([](auto& c) { c.inheritedEnvironment = {AgentMcpEnvironmentVariable::inherited("A.B")}; }),
       "mcpConfigurationInvalidEnvironment"},
      {"a configured name of 257 bytes", editedStdio([](auto& c) {
         c.inheritedEnvironment = {AgentMcpEnvironmentVariable::configured(std::string(257, 'V'))};
       }),
       "mcpConfigurationInvalidEnvironment"},
      {"an empty environment ID", editedStdio([](auto& c) { c.shared.environmentID = ""; }),
       "mcpConfigurationInvalidEnvironment"},
      {"a bearer-token variable with a blank",
       editedHTTPS([](auto& c) { c.bearerTokenEnvironmentVariable = "DOCS TOKEN"; }),
       "mcpConfigurationInvalidEnvironment"},
      {"a header value with a line feed", editedHTTPS([](auto& c) {
         c.httpHeaders = AgentMcpTextMap{{"X-A", "b\nc"}};
       }),
       "mcpConfigurationInvalidHeader"},
      {"an empty environment header", editedHTTPS([](auto& c) {
         c.environmentHTTPHeaders = AgentMcpTextMap{{"", "TOKEN"}};
       }),
       "mcpConfigurationInvalidHeader"},
      // Duplicates, time-outs and OAuth carried over.
      {"a tool listed twice", editedHTTPS([](auto& c) {
         c.shared.enabledTools = std::vector<std::string>{"a", "a"};
       }),
       "mcpConfigurationInvalidToolName"},
      {"a scope listed twice", editedHTTPS([](auto& c) {
         c.shared.oauthScopes = std::vector<std::string>{"r", "r"};
       }),
       "mcpConfigurationInvalidScope"},
      {"an empty tool key", editedStdio([](auto& c) {
         c.shared.tools = {{"", {}}};
       }),
       "mcpConfigurationInvalidToolName"},
      {"a zero time-out", editedStdio([](auto& c) { c.shared.toolTimeoutSeconds = 0; }),
       "mcpConfigurationInvalidTimeout"},
      {"an empty OAuth client ID", editedHTTPS([](auto& c) { c.oauthClientID = ""; }), "mcpConfigurationInvalidOAuth"},
  };
  for (const auto& c : cases) {
    auto draft = SettingsMcpConfigurationDraft::make();
    c.change(draft);
    const auto configuration = draft.makeConfiguration();
    std::string outcome = "no configuration";
    if (configuration) {
      const auto valid = AgentMcpConfiguration::validate(*configuration);
      outcome = valid ? "" : code(valid.error());
    }
    EXPECT_EQ(outcome, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace wayfern
