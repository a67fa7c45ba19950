#include "app/agent_tools/extensions/mcp_configuration/agent_mcp_configuration.hpp"

#include <utility>

namespace wayfern {

namespace {

std::set<std::string, std::less<>> sharedKeysWith(std::initializer_list<const char*> transportKeys) {
  auto keys = sharedMcpServerKeys();
  keys.insert(transportKeys.begin(), transportKeys.end());
  return keys;
}

VadedJSONValue textArray(const std::vector<std::string>& texts) {
  VadedJSONArray array;
  array.reserve(texts.size());
  for (const auto& text : texts) array.emplace_back(text);
  return array;
}

VadedJSONValue textObject(const AgentMcpTextMap& texts) {
  VadedJSONObject object;
  for (const auto& [key, value] : texts) object.emplace(key, value);
  return object;
}

void writeShared(const AgentMcpParsedShared& shared, VadedJSONObject& object) {
  object.emplace("enabled", shared.enabled);
  object.emplace("required", shared.required);
  object.emplace("supports_parallel_tool_calls", shared.supportsParallelToolCalls);
  if (shared.environmentID) object.emplace("environment_id", *shared.environmentID);
  // Always as numbers, in seconds: a value read in milliseconds comes back as seconds.
  if (shared.startupTimeoutSeconds) object.emplace("startup_timeout_sec", *shared.startupTimeoutSeconds);
  if (shared.toolTimeoutSeconds) object.emplace("tool_timeout_sec", *shared.toolTimeoutSeconds);
  if (shared.approvalMode) object.emplace("default_tools_approval_mode", wireText(*shared.approvalMode));
  if (shared.enabledTools) object.emplace("enabled_tools", textArray(*shared.enabledTools));
  if (shared.disabledTools) object.emplace("disabled_tools", textArray(*shared.disabledTools));
  if (shared.oauthScopes) object.emplace("scopes", textArray(*shared.oauthScopes));
  if (!shared.tools.empty()) {
    VadedJSONObject tools;
    for (const auto& [toolName, tool] : shared.tools) {
      VadedJSONObject toolObject;
      if (tool.approvalMode) toolObject.emplace("approval_mode", wireText(*tool.approvalMode));
      tools.emplace(toolName, std::move(toolObject));
    }
    object.emplace("tools", std::move(tools));
  }
}

}  // namespace

const std::set<std::string, std::less<>>& sharedMcpServerKeys() {
  static const std::set<std::string, std::less<>> keys{
      "environment_id",      "enabled",          "required",     "supports_parallel_tool_calls",
      "startup_timeout_sec", "startup_timeout_ms", "tool_timeout_sec", "default_tools_approval_mode",
      "enabled_tools",       "disabled_tools",   "scopes",       "tools"};
  return keys;
}

const std::set<std::string, std::less<>>& httpsMcpServerKeys() {
  static const auto keys =
      sharedKeysWith({"url", "auth", "bearer_token_env_var", "http_headers", "env_http_headers", "oauth", "oauth_resource"});
  return keys;
}

const std::set<std::string, std::less<>>& stdioMcpServerKeys() {
  static const auto keys = sharedKeysWith({"command", "args", "env", "env_vars", "cwd"});
  return keys;
}

std::string_view wireText(AgentMcpToolApprovalMode mode) {
  return mode == AgentMcpToolApprovalMode::auto_ ? "auto" : foundation::caseName(mode);
}

std::optional<AgentMcpToolApprovalMode> agentMcpToolApprovalModeFromWireText(std::string_view text) {
  if (text == "auto") return AgentMcpToolApprovalMode::auto_;
  if (text == "auto_") return std::nullopt;
  return foundation::caseFromName<AgentMcpToolApprovalMode>(text);
}

VadedJSONValue AgentMcpStdioConfiguration::configValue() const {
  VadedJSONObject object;
  object.emplace("command", command);
  object.emplace("args", textArray(arguments));
  if (environment) object.emplace("env", textObject(*environment));
  if (!inheritedEnvironment.empty()) {
    VadedJSONArray variables;
    for (const auto& variable : inheritedEnvironment) {
      if (variable.kind == AgentMcpEnvironmentVariable::Kind::inherited) {
        variables.emplace_back(variable.name);
        continue;
      }
      VadedJSONObject configured{{"name", variable.name}};
      if (variable.source) configured.emplace("source", foundation::caseName(*variable.source));
      variables.emplace_back(std::move(configured));
    }
    object.emplace("env_vars", std::move(variables));
  }
  if (workingDirectory) object.emplace("cwd", *workingDirectory);
  writeShared(shared, object);
  return object;
}

VadedJSONValue AgentMcpHTTPSConfiguration::configValue() const {
  VadedJSONObject object;
  object.emplace("url", url);
  if (authentication == AgentMcpAuthenticationMode::oAuth) object.emplace("auth", "oauth");
  if (bearerTokenEnvironmentVariable) object.emplace("bearer_token_env_var", *bearerTokenEnvironmentVariable);
  if (httpHeaders) object.emplace("http_headers", textObject(*httpHeaders));
  if (environmentHTTPHeaders) object.emplace("env_http_headers", textObject(*environmentHTTPHeaders));
  if (oauthClientID) object.emplace("oauth", VadedJSONObject{{"client_id", *oauthClientID}});
  if (oauthResource) object.emplace("oauth_resource", *oauthResource);
  writeShared(shared, object);
  return object;
}

const std::string& AgentMcpConfiguration::name() const {
  return std::visit([](const auto& record) -> const std::string& { return record.name; }, transport);
}

VadedJSONValue AgentMcpConfiguration::configValue() const {
  return std::visit([](const auto& record) { return record.configValue(); }, transport);
}

AgentMcpConfiguredServer AgentMcpConfiguredServer::fromEntry(std::string name, const VadedJSONValue& entry) {
  auto configuration = AgentMcpConfiguration::parse(name, entry);
  return {std::move(name), std::move(configuration)};
}

}  // namespace wayfern
