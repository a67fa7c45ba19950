#include "app/agent_tools/extensions/mcp_configuration/agent_mcp_configuration.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/parsed_json.hpp"

namespace wayfern {
namespace {

using testing::parsedJson;
using McpValidationFailure = AgentMcpConfigurationValidationFailure;

std::string written(const AgentMcpConfiguration& configuration) {
  return foundation::writeJson(configuration.configValue()).value();
}

TEST(AgentMcpConfigurationParseTest, AStdioEntryOfCommandAndArgumentsTakesTheDefaults) {
  const auto configuration = AgentMcpConfiguration::parse("docs", parsedJson(R"({"command": "npx", "args": ["-y", "docs"]})"));
  ASSERT_TRUE(configuration);
  const auto& stdio = std::get<AgentMcpStdioConfiguration>(configuration->transport);
  EXPECT_EQ(stdio.name, "docs");
  EXPECT_EQ(stdio.command, "npx");
  EXPECT_EQ(stdio.arguments, (std::vector<std::string>{"-y", "docs"}));
  EXPECT_EQ(stdio.shared, AgentMcpParsedShared{});
  EXPECT_TRUE(stdio.shared.enabled);
  EXPECT_FALSE(stdio.shared.required);
  EXPECT_EQ(written(*configuration),
            R"({"args":["-y","docs"],"command":"npx","enabled":true,"required":false,"supports_parallel_tool_calls":false})");
}

// Each entry either reads and writes back as the given object, or is unsupported (no text).
TEST(AgentMcpConfigurationParseTest, EntriesReadExactlyOrAreUnsupported) {
  const struct {
    const char* entry;
    std::optional<const char*> writtenBack;
  } cases[] = {
      // Shape and transport.
      {R"("npx")", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"command": "npx", "url": "https://h.example/"})", std::nullopt},
      {R"({"enabled": true})", std::nullopt},
      {R"({"command": "npx", "url_typo": "x"})", std::nullopt},
      {R"({"command": "npx", "oauth": {}})", std::nullopt},  // an https key on a stdio entry
      {R"({"url": "https://h.example/", "cwd": "/tmp"})", std::nullopt},
      // Types are never coerced.
      {R"({"command": "npx", "enabled": 1})", std::nullopt},
      {R"({"command": "npx", "enabled": "true"})", std::nullopt},
      {R"({"command": "npx", "args": ["a", 1]})", std::nullopt},
      {R"({"command": "npx", "env": {"A": 1}})", std::nullopt},
      {R"({"command": 7})", std::nullopt},
      // Timeouts.
      {R"({"command": "npx", "startup_timeout_ms": 1500})",
       R"({"args":[],"command":"npx","enabled":true,"required":false,"startup_timeout_sec":1.5,"supports_parallel_tool_calls":false})"},
      {R"({"command": "npx", "startup_timeout_ms": 1500, "startup_timeout_sec": 10})",
       R"({"args":[],"command":"npx","enabled":true,"required":false,"startup_timeout_sec":10.0,"supports_parallel_tool_calls":false})"},
      {R"({"command": "npx", "startup_timeout_ms": 1500.0})", std::nullopt},
      {R"({"command": "npx", "startup_timeout_ms": -1})", std::nullopt},
      {R"({"command": "npx", "startup_timeout_ms": 0})", std::nullopt},  // reads, then fails validation
      {R"({"command": "npx", "tool_timeout_sec": 0})", std::nullopt},
      {R"({"command": "npx", "tool_timeout_sec": -2.5})", std::nullopt},
      {R"({"command": "npx", "tool_timeout_sec": "30"})", std::nullopt},
      // Authentication and OAuth.
      {R"({"url": "https://h.example/mcp", "auth": "OAuth"})", std::nullopt},
      {R"({"url": "https://h.example/mcp", "auth": null})", std::nullopt},
      {R"({"url": "https://h.example/mcp", "auth": "oauth"})",
       R"({"auth":"oauth","enabled":true,"required":false,"supports_parallel_tool_calls":false,"url":"https://h.example/mcp"})"},
      {R"({"url": "https://h.example/mcp", "oauth": {}})",
       R"({"enabled":true,"required":false,"supports_parallel_tool_calls":false,"url":"https://h.example/mcp"})"},
      {R"({"url": "https://h.example/mcp", "oauth": {"client_id": "x", "client_secret": "y"}})", std::nullopt},
      {R"({"url": "https://h.example/mcp", "oauth": {"client_id": "x"}, "oauth_resource": "r", "scopes": ["read"]})",
       R"({"enabled":true,"oauth":{"client_id":"x"},"oauth_resource":"r","required":false,"scopes":["read"],"supports_parallel_tool_calls":false,"url":"https://h.example/mcp"})"},
      // Tools.
      {R"({"command": "npx", "tools": {"search": {}}})",
       R"({"args":[],"command":"npx","enabled":true,"required":false,"supports_parallel_tool_calls":false,"tools":{"search":{}}})"},
      {R"({"command": "npx", "tools": {"search": {"approval_mode": "auto"}}, "default_tools_approval_mode": "writes"})",
       R"({"args":[],"command":"npx","default_tools_approval_mode":"writes","enabled":true,"required":false,"supports_parallel_tool_calls":false,"tools":{"search":{"approval_mode":"auto"}}})"},
      {R"({"command": "npx", "tools": {"search": {"approval_mode": "never"}}})", std::nullopt},
      {R"({"command": "npx", "tools": {"search": {"mode": "auto"}}})", std::nullopt},
      {R"({"command": "npx", "default_tools_approval_mode": "Auto"})", std::nullopt},
      {R"({"command": "npx", "enabled_tools": ["a", "a"]})", std::nullopt},
      {R"({"command": "npx", "scopes": [""]})", std::nullopt},
      {R"({"command": "npx", "disabled_tools": []})",
       R"({"args":[],"command":"npx","disabled_tools":[],"enabled":true,"required":false,"supports_parallel_tool_calls":false})"},
      // Environment.
      {R"({"command": "npx", "env_vars": ["HOME", {"name": "TOKEN", "source": "remote"}, {"name": "PLAIN"}]})",
       R"({"args":[],"command":"npx","enabled":true,"env_vars":["HOME",{"name":"TOKEN","source":"remote"},{"name":"PLAIN"}],"required":false,"supports_parallel_tool_calls":false})"},
      {R"({"command": "npx", "env_vars": [{"name": "TOKEN", "source": "cloud"}]})", std::nullopt},
      {R"({"command": "npx", "env_vars": [{"name": "TOKEN", "extra": 1}]})", std::nullopt},
      {R"({"command": "npx", "env_vars": [{}]})", std::nullopt},
      {R"({"command": "npx", "env_vars": ["MY VAR"]})", std::nullopt},  // reads, then fails validation
      {R"({"command": "npx", "args": ["a", "a"], "env": {"A": "1"}, "cwd": "/srv", "environment_id": "local"})",
       R"({"args":["a","a"],"command":"npx","cwd":"/srv","enabled":true,"env":{"A":"1"},"environment_id":"local","required":false,"supports_parallel_tool_calls":false})"},
      // URLs.
      {R"({"url": "http://h.example/mcp"})", std::nullopt},
      {R"({"url": "https://user@h.example/mcp"})", std::nullopt},
      {R"({"url": "https://u:p@h.example/mcp"})", std::nullopt},
      {R"({"url": "https://h.example/mcp#part"})", std::nullopt},
      {R"({"url": "not a url"})", std::nullopt},
      {R"({"url": "HTTPS://h.example:8443/mcp?x=1", "http_headers": {"X-A": "b"}, "env_http_headers": {"Authorization": "TOKEN"}, "bearer_token_env_var": "TOKEN"})",
       R"({"bearer_token_env_var":"TOKEN","enabled":true,"env_http_headers":{"Authorization":"TOKEN"},"http_headers":{"X-A":"b"},"required":false,"supports_parallel_tool_calls":false,"url":"HTTPS://h.example:8443/mcp?x=1"})"},
  };
  for (const auto& test : cases) {
    const auto configuration = AgentMcpConfiguration::parse("docs", parsedJson(test.entry));
    ASSERT_EQ(configuration.has_value(), test.writtenBack.has_value()) << test.entry;
    if (configuration) {
      EXPECT_EQ(written(*configuration), *test.writtenBack) << test.entry;
    }
  }
}

TEST(AgentMcpConfigurationParseTest, WhatIsWrittenBackReadsAsTheSameConfiguration) {
  const auto configuration = AgentMcpConfiguration::parse(
      "docs", parsedJson(R"({"url": "https://h.example/mcp", "auth": "oauth", "startup_timeout_ms": 2500,
                            "tool_timeout_sec": 30, "enabled": false, "required": true,
                            "supports_parallel_tool_calls": true, "enabled_tools": ["a"]})"));
  ASSERT_TRUE(configuration);
  const auto reread = AgentMcpConfiguration::parse("docs", configuration->configValue());
  EXPECT_EQ(reread, configuration);
}

TEST(AgentMcpConfigurationParseTest, TheHostOwnedNameIsListedAsUnsupported) {
  const auto server = AgentMcpConfiguredServer::fromEntry("corvane_talvo_browser", parsedJson(R"({"command": "npx"})"));
  EXPECT_FALSE(server.isEditable());
  EXPECT_TRUE(AgentMcpConfiguredServer::fromEntry("Corvane_Talvo_Browser", parsedJson(R"({"command": "npx"})")).isEditable());
}

TEST(AgentMcpConfigurationValidationTest, ServerNamesFollowTheNameRuleAndTheReservation) {
  const struct {
    std::string name;
    std::expected<void, McpValidationFailure> result;
  } cases[] = {
      {std::string(64, 'a'), {}},
      {"Docs_2-x", {}},
      {std::string(65, 'a'), std::unexpected(McpValidationFailure::invalidName)},
      {"", std::unexpected(McpValidationFailure::invalidName)},
      {"my docs", std::unexpected(McpValidationFailure::invalidName)},
      {"d\xC3\xB6""cs", std::unexpected(McpValidationFailure::invalidName)},
      {"corvane_talvo_browser", std::unexpected(McpValidationFailure::hostOwnedServerName)},
      {"CORVANE_TALVO_BROWSER", {}},
  };
  for (const auto& test : cases) EXPECT_EQ(AgentMcpConfiguration::validateServerName(test.name), test.result) << test.name;
}

TEST(AgentMcpConfigurationValidationTest, TheFirstFailingCheckOfEachTransportIsReported) {
  AgentMcpStdioConfiguration stdio;
  stdio.name = "docs";
  stdio.command = "npx";
  AgentMcpHTTPSConfiguration https;
  https.name = "docs";
  https.url = "https://h.example/mcp";
  const auto stdioWith = [&](auto change) {
    auto copy = stdio;
    change(copy);
    return AgentMcpConfiguration{copy};
  };
  const auto httpsWith = [&](auto change) {
    auto copy = https;
    change(copy);
    return AgentMcpConfiguration{copy};
  };
  const struct {
    AgentMcpConfiguration configuration;
    std::expected<void, McpValidationFailure> result;
  } cases[] = {
      {AgentMcpConfiguration{stdio}, {}},
      {AgentMcpConfiguration{https}, {}},
      {stdioWith([](auto& c) {
         c.command = "";
         c.shared.toolTimeoutSeconds = 0;
       }),
       std::unexpected(McpValidationFailure::invalidCommand)},
      {stdioWith([](auto& c) { c.arguments = {"ok", "bad\x01"}; }), std::unexpected(McpValidationFailure::invalidArgument)},
      {stdioWith([](auto& c) { c.environment = AgentMcpTextMap{{"A", ""}}; }), std::unexpected(McpValidationFailure::invalidEnvironment)},
      {stdioWith([](auto& c) { c.workingDirectory = "/srv\xE2\x80\x8B"; }),  // U+200B is Cf
       std::unexpected(McpValidationFailure::invalidWorkingDirectory)},
      {stdioWith([](auto& c) { c.shared.startupTimeoutSeconds = std::numeric_limits<double>::infinity(); }),
       std::unexpected(McpValidationFailure::invalidTimeout)},
      {stdioWith([](auto& c) { c.shared.tools = {{"", {}}}; }), std::unexpected(McpValidationFailure::invalidToolName)},
      {stdioWith([](auto& c) { c.command = std::string(4097, 'x'); }), std::unexpected(McpValidationFailure::invalidCommand)},
      {stdioWith([](auto& c) { c.command = std::string(4096, 'x'); }), {}},
      {httpsWith([](auto& c) {
         c.url = "http://h.example/";
         c.shared.toolTimeoutSeconds = -1;
       }),
       std::unexpected(McpValidationFailure::invalidURL)},
      {httpsWith([](auto& c) {
         c.shared.toolTimeoutSeconds = -1;
         c.httpHeaders = AgentMcpTextMap{{"X", ""}};
       }),
       std::unexpected(McpValidationFailure::invalidTimeout)},
      {httpsWith([](auto& c) { c.bearerTokenEnvironmentVariable = "MY TOKEN"; }),
       std::unexpected(McpValidationFailure::invalidEnvironment)},
      {httpsWith([](auto& c) { c.environmentHTTPHeaders = AgentMcpTextMap{{"X", "\n"}}; }),
       std::unexpected(McpValidationFailure::invalidHeader)},
      {httpsWith([](auto& c) { c.oauthResource = ""; }), std::unexpected(McpValidationFailure::invalidOAuth)},
      {httpsWith([](auto& c) { c.shared.environmentID = ""; }), std::unexpected(McpValidationFailure::invalidEnvironment)},
      {httpsWith([](auto& c) { c.shared.oauthScopes = std::vector<std::string>{"a", "a"}; }),
       std::unexpected(McpValidationFailure::invalidScope)},
      {httpsWith([](auto& c) { c.name = "corvane_talvo_browser"; }), std::unexpected(McpValidationFailure::hostOwnedServerName)},
  };
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    EXPECT_EQ(AgentMcpConfiguration::validate(cases[index].configuration), cases[index].result) << "case " << index;
  }
}

TEST(AgentMcpConfigurationWriteTest, ListsAndVariablesAreWrittenAsThePageSetThem) {
  AgentMcpStdioConfiguration stdio;
  stdio.name = "docs";
  stdio.command = "run";
  stdio.shared.disabledTools = std::vector<std::string>{};
  stdio.inheritedEnvironment = {AgentMcpEnvironmentVariable::configured("KEY", AgentMcpEnvironmentVariableSource::local)};
  EXPECT_EQ(written(AgentMcpConfiguration{stdio}),
            R"({"args":[],"command":"run","disabled_tools":[],"enabled":true,"env_vars":[{"name":"KEY","source":"local"}],"required":false,"supports_parallel_tool_calls":false})");
}

}  // namespace
}  // namespace wayfern
