// Reading one "mcp_servers" entry: every key known, every value of its exact JSON type, or nothing.
#include <boost/url/parse.hpp>

#include "app/agent_tools/extensions/mcp_configuration/agent_mcp_configuration.hpp"

namespace wayfern {

namespace {

// A read step that fails makes the whole entry unsupported.
struct EntryUnreadable {};
template <class T>
using EntryRead = std::expected<T, EntryUnreadable>;

EntryRead<std::optional<std::string>> optionalEntryText(const VadedJSONObject& entry, std::string_view key) {
  const auto* value = findMember(entry, key);
  if (!value) return std::nullopt;
  if (const auto* text = value->ifString()) return *text;
  return std::unexpected(EntryUnreadable{});
}

EntryRead<bool> entryBoolean(const VadedJSONObject& entry, std::string_view key, bool absent) {
  const auto* value = findMember(entry, key);
  if (!value) return absent;
  if (const auto* boolean = value->ifBool()) return *boolean;
  return std::unexpected(EntryUnreadable{});
}

EntryRead<std::vector<std::string>> entryTextArray(const VadedJSONValue& value) {
  const auto* array = value.ifArray();
  if (!array) return std::unexpected(EntryUnreadable{});
  std::vector<std::string> texts;
  texts.reserve(array->size());
  for (const auto& element : *array) {
    const auto* text = element.ifString();
    if (!text) return std::unexpected(EntryUnreadable{});
    texts.push_back(*text);
  }
  return texts;
}

EntryRead<std::optional<std::vector<std::string>>> optionalEntryTextArray(const VadedJSONObject& entry,
                                                                          std::string_view key) {
  const auto* value = findMember(entry, key);
  if (!value) return std::nullopt;
  return entryTextArray(*value);
}

EntryRead<std::optional<AgentMcpTextMap>> optionalEntryTextMap(const VadedJSONObject& entry, std::string_view key) {
  const auto* value = findMember(entry, key);
  if (!value) return std::nullopt;
  const auto* object = value->ifObject();
  if (!object) return std::unexpected(EntryUnreadable{});
  AgentMcpTextMap texts;
  for (const auto& [name, member] : *object) {
    const auto* text = member.ifString();
    if (!text) return std::unexpected(EntryUnreadable{});
    texts.emplace(name, *text);
  }
  return texts;
}

// An integer is taken as seconds; a number as it stands; anything else is unreadable.
EntryRead<std::optional<double>> optionalEntrySeconds(const VadedJSONObject& entry, std::string_view key) {
  const auto* value = findMember(entry, key);
  if (!value) return std::nullopt;
  if (const auto* integer = value->ifInteger()) return static_cast<double>(*integer);
  if (const auto* number = value->ifNumber()) return *number;
  return std::unexpected(EntryUnreadable{});
}

EntryRead<std::optional<double>> entryStartupTimeout(const VadedJSONObject& entry) {
  if (findMember(entry, "startup_timeout_sec")) return optionalEntrySeconds(entry, "startup_timeout_sec");
  const auto* milliseconds = findMember(entry, "startup_timeout_ms");
  if (!milliseconds) return std::nullopt;
  const auto* integer = milliseconds->ifInteger();
  if (!integer || *integer < 0) return std::unexpected(EntryUnreadable{});
  return static_cast<double>(*integer) / 1000.0;
}

EntryRead<std::optional<AgentMcpToolApprovalMode>> approvalModeOf(const VadedJSONObject& object, std::string_view key) {
  const auto* value = findMember(object, key);
  if (!value) return std::nullopt;
  const auto* text = value->ifString();
  const auto mode = text ? agentMcpToolApprovalModeFromWireText(*text) : std::nullopt;
  if (!mode) return std::unexpected(EntryUnreadable{});
  return mode;
}

EntryRead<std::map<std::string, AgentMcpToolConfiguration, std::less<>>> entryTools(const VadedJSONObject& entry) {
  std::map<std::string, AgentMcpToolConfiguration, std::less<>> tools;
  const auto* value = findMember(entry, "tools");
  if (!value) return tools;
  const auto* object = value->ifObject();
  if (!object) return std::unexpected(EntryUnreadable{});
  for (const auto& [toolName, toolValue] : *object) {
    const auto* tool = toolValue.ifObject();
    if (!tool) return std::unexpected(EntryUnreadable{});
    for (const auto& [key, ignored] : *tool) {
      if (key != "approval_mode") return std::unexpected(EntryUnreadable{});
    }
    auto mode = approvalModeOf(*tool, "approval_mode");
    if (!mode) return std::unexpected(mode.error());
    tools.emplace(toolName, AgentMcpToolConfiguration{*mode});
  }
  return tools;
}

EntryRead<AgentMcpParsedShared> entryShared(const VadedJSONObject& entry) {
  AgentMcpParsedShared shared;
  auto environmentID = optionalEntryText(entry, "environment_id");
  auto enabled = entryBoolean(entry, "enabled", true);
  auto required = entryBoolean(entry, "required", false);
  auto parallel = entryBoolean(entry, "supports_parallel_tool_calls", false);
  auto startup = entryStartupTimeout(entry);
  auto tool = optionalEntrySeconds(entry, "tool_timeout_sec");
  auto approval = approvalModeOf(entry, "default_tools_approval_mode");
  auto enabledTools = optionalEntryTextArray(entry, "enabled_tools");
  auto disabledTools = optionalEntryTextArray(entry, "disabled_tools");
  auto scopes = optionalEntryTextArray(entry, "scopes");
  auto tools = entryTools(entry);
  if (!environmentID || !enabled || !required || !parallel || !startup || !tool || !approval || !enabledTools ||
      !disabledTools || !scopes || !tools) {
    return std::unexpected(EntryUnreadable{});
  }
  shared.environmentID = std::move(*environmentID);
  shared.enabled = *enabled;
  shared.required = *required;
  shared.supportsParallelToolCalls = *parallel;
  shared.startupTimeoutSeconds = *startup;
  shared.toolTimeoutSeconds = *tool;
  shared.approvalMode = *approval;
  shared.enabledTools = std::move(*enabledTools);
  shared.disabledTools = std::move(*disabledTools);
  shared.oauthScopes = std::move(*scopes);
  shared.tools = std::move(*tools);
  return shared;
}

EntryRead<AgentMcpEnvironmentVariable> environmentVariableOf(const VadedJSONValue& element) {
  if (const auto* name = element.ifString()) return AgentMcpEnvironmentVariable::inherited(*name);
  const auto* object = element.ifObject();
  if (!object || object->empty()) return std::unexpected(EntryUnreadable{});
  const auto* name = findString(*object, "name");
  if (!name) return std::unexpected(EntryUnreadable{});
  std::optional<AgentMcpEnvironmentVariableSource> source;
  for (const auto& [key, value] : *object) {
    if (key == "name") continue;
    if (key != "source") return std::unexpected(EntryUnreadable{});
    const auto* text = value.ifString();
    source = text ? foundation::caseFromName<AgentMcpEnvironmentVariableSource>(*text) : std::nullopt;
    if (!source) return std::unexpected(EntryUnreadable{});
  }
  return AgentMcpEnvironmentVariable::configured(*name, source);
}

EntryRead<AgentMcpStdioConfiguration> stdioEntry(std::string_view name, const VadedJSONObject& entry) {
  AgentMcpStdioConfiguration record;
  record.name = std::string(name);
  const auto* command = findString(entry, "command");
  if (!command) return std::unexpected(EntryUnreadable{});
  record.command = *command;
  if (const auto* arguments = findMember(entry, "args")) {
    auto texts = entryTextArray(*arguments);
    if (!texts) return std::unexpected(texts.error());
    record.arguments = std::move(*texts);
  }
  auto environment = optionalEntryTextMap(entry, "env");
  auto workingDirectory = optionalEntryText(entry, "cwd");
  if (!environment || !workingDirectory) return std::unexpected(EntryUnreadable{});
  record.environment = std::move(*environment);
  record.workingDirectory = std::move(*workingDirectory);
  if (const auto* variables = findMember(entry, "env_vars")) {
    const auto* array = variables->ifArray();
    if (!array) return std::unexpected(EntryUnreadable{});
    for (const auto& element : *array) {
      auto variable = environmentVariableOf(element);
      if (!variable) return std::unexpected(variable.error());
      record.inheritedEnvironment.push_back(std::move(*variable));
    }
  }
  auto shared = entryShared(entry);
  if (!shared) return std::unexpected(shared.error());
  record.shared = std::move(*shared);
  return record;
}

EntryRead<AgentMcpHTTPSConfiguration> httpsEntry(std::string_view name, const VadedJSONObject& entry) {
  AgentMcpHTTPSConfiguration record;
  record.name = std::string(name);
  const auto* url = findString(entry, "url");
  if (!url) return std::unexpected(EntryUnreadable{});
  const auto parsed = boost::urls::parse_uri(*url);
  if (!parsed) return std::unexpected(EntryUnreadable{});
  record.url = std::string(parsed->buffer());
  if (const auto* authentication = findMember(entry, "auth")) {
    const auto* text = authentication->ifString();
    if (!text || *text != "oauth") return std::unexpected(EntryUnreadable{});
    record.authentication = AgentMcpAuthenticationMode::oAuth;
  }
  auto bearer = optionalEntryText(entry, "bearer_token_env_var");
  auto headers = optionalEntryTextMap(entry, "http_headers");
  auto environmentHeaders = optionalEntryTextMap(entry, "env_http_headers");
  auto resource = optionalEntryText(entry, "oauth_resource");
  if (!bearer || !headers || !environmentHeaders || !resource) return std::unexpected(EntryUnreadable{});
  record.bearerTokenEnvironmentVariable = std::move(*bearer);
  record.httpHeaders = std::move(*headers);
  record.environmentHTTPHeaders = std::move(*environmentHeaders);
  record.oauthResource = std::move(*resource);
  if (const auto* oauth = findMember(entry, "oauth")) {
    const auto* object = oauth->ifObject();
    if (!object) return std::unexpected(EntryUnreadable{});
    for (const auto& [key, value] : *object) {
      if (key != "client_id" || !value.ifString()) return std::unexpected(EntryUnreadable{});
      record.oauthClientID = *value.ifString();
    }
  }
  auto shared = entryShared(entry);
  if (!shared) return std::unexpected(shared.error());
  record.shared = std::move(*shared);
  return record;
}

bool hasOnlyKeysOf(const VadedJSONObject& entry, const std::set<std::string, std::less<>>& keys) {
  for (const auto& [key, ignored] : entry) {
    if (!keys.contains(key)) return false;
  }
  return true;
}

}  // namespace

std::optional<AgentMcpConfiguration> AgentMcpConfiguration::parse(std::string_view name, const VadedJSONValue& value) {
  const auto* entry = value.ifObject();
  if (!entry || entry->empty()) return std::nullopt;
  const bool hasCommand = entry->contains("command");
  const bool hasURL = entry->contains("url");
  if (hasCommand == hasURL) return std::nullopt;
  std::optional<AgentMcpConfiguration> configuration;
  if (hasCommand) {
    if (!hasOnlyKeysOf(*entry, stdioMcpServerKeys())) return std::nullopt;
    auto record = stdioEntry(name, *entry);
    if (record) configuration = AgentMcpConfiguration{std::move(*record)};
  } else {
    if (!hasOnlyKeysOf(*entry, httpsMcpServerKeys())) return std::nullopt;
    auto record = httpsEntry(name, *entry);
    if (record) configuration = AgentMcpConfiguration{std::move(*record)};
  }
  if (!configuration || !validate(*configuration)) return std::nullopt;
  return configuration;
}

}  // namespace wayfern
