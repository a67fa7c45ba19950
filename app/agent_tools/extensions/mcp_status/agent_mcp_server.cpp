#include "app/agent_tools/extensions/mcp_status/agent_mcp_server.hpp"

#include <algorithm>

#include "app/agent_tools/extensions/parsing/agent_extension_settings_response_parser.hpp"
#include "app/agent_tools/extensions/parsing/lenient_text.hpp"
#include "foundation/text/text_order.hpp"

namespace wayfern {

namespace {

struct ServerEntryInvalid {};
template <class T>
using ServerRead = std::expected<T, ServerEntryInvalid>;

const std::string* nonEmptyText(const VadedJSONObject& object, std::string_view key) {
  const auto* text = findString(object, key);
  return text && !text->empty() ? text : nullptr;
}

const VadedJSONObject* nonEmptyObject(const VadedJSONValue& value) {
  const auto* object = value.ifObject();
  return object && !object->empty() ? object : nullptr;
}

ServerRead<std::vector<AgentMcpTool>> serverTools(const VadedJSONObject& tools) {
  std::vector<AgentMcpTool> result;
  result.reserve(tools.size());
  for (const auto& [key, value] : tools) {
    const auto* tool = nonEmptyObject(value);
    const auto* name = tool ? nonEmptyText(*tool, "name") : nullptr;
    if (!name || *name != key) return std::unexpected(ServerEntryInvalid{});
    result.push_back({*name, lenientText(*tool, "title"), lenientText(*tool, "description")});
  }
  std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
    return foundation::text::codePointLessAfterComposition(a.name, b.name);
  });
  return result;
}

ServerRead<std::vector<AgentMcpResource>> serverResources(const VadedJSONArray& resources) {
  std::vector<AgentMcpResource> result;
  result.reserve(resources.size());
  for (const auto& element : resources) {
    const auto* resource = nonEmptyObject(element);
    const auto* uri = resource ? nonEmptyText(*resource, "uri") : nullptr;
    const auto* name = resource ? nonEmptyText(*resource, "name") : nullptr;
    if (!uri || !name) return std::unexpected(ServerEntryInvalid{});
    std::optional<std::int64_t> size;
    if (const auto* member = findMember(*resource, "size"); member && member->ifInteger()) size = *member->ifInteger();
    result.push_back({*uri, *name, lenientText(*resource, "title"), lenientText(*resource, "description"),
                      lenientText(*resource, "mimeType"), size});
  }
  return result;
}

ServerRead<std::vector<AgentMcpResourceTemplate>> serverResourceTemplates(const VadedJSONArray& templates) {
  std::vector<AgentMcpResourceTemplate> result;
  result.reserve(templates.size());
  for (const auto& element : templates) {
    const auto* resourceTemplate = nonEmptyObject(element);
    const auto* uriTemplate = resourceTemplate ? nonEmptyText(*resourceTemplate, "uriTemplate") : nullptr;
    const auto* name = resourceTemplate ? nonEmptyText(*resourceTemplate, "name") : nullptr;
    if (!uriTemplate || !name) return std::unexpected(ServerEntryInvalid{});
    result.push_back({*uriTemplate, *name, lenientText(*resourceTemplate, "title"),
                      lenientText(*resourceTemplate, "description"), lenientText(*resourceTemplate, "mimeType")});
  }
  return result;
}

ServerRead<std::optional<std::string>> serverPluginID(const VadedJSONObject& entry) {
  const auto* value = findMember(entry, "pluginId");
  if (!value || value->isNull()) return std::nullopt;
  const auto* text = value->ifString();
  if (!text || text->empty()) return std::unexpected(ServerEntryInvalid{});
  return *text;
}

ServerRead<std::optional<AgentMcpServerInformation>> serverInformation(const VadedJSONObject& entry) {
  const auto* value = findMember(entry, "serverInfo");
  if (!value || value->isNull()) return std::nullopt;
  const auto* information = nonEmptyObject(*value);
  const auto* name = information ? nonEmptyText(*information, "name") : nullptr;
  const auto* version = information ? nonEmptyText(*information, "version") : nullptr;
  if (!name || !version) return std::unexpected(ServerEntryInvalid{});
  return AgentMcpServerInformation{*name, lenientText(*information, "title"), *version,
                                   lenientText(*information, "description"), lenientText(*information, "websiteUrl")};
}

ServerRead<AgentMcpServer> serverEntry(const VadedJSONValue& element) {
  const auto* entry = nonEmptyObject(element);
  if (!entry) return std::unexpected(ServerEntryInvalid{});
  const auto* name = nonEmptyText(*entry, "name");
  const auto* authentication = findString(*entry, "authStatus");
  const auto* toolsValue = findMember(*entry, "tools");
  const auto* resourcesValue = findMember(*entry, "resources");
  const auto* templatesValue = findMember(*entry, "resourceTemplates");
  const auto* tools = toolsValue ? toolsValue->ifObject() : nullptr;
  const auto* resources = resourcesValue ? resourcesValue->ifArray() : nullptr;
  const auto* templates = templatesValue ? templatesValue->ifArray() : nullptr;
  if (!name || !authentication || !tools || !resources || !templates) return std::unexpected(ServerEntryInvalid{});
  auto parsedTools = serverTools(*tools);
  auto parsedResources = serverResources(*resources);
  auto parsedTemplates = serverResourceTemplates(*templates);
  auto pluginID = serverPluginID(*entry);
  auto information = serverInformation(*entry);
  if (!parsedTools || !parsedResources || !parsedTemplates || !pluginID || !information) {
    return std::unexpected(ServerEntryInvalid{});
  }
  return AgentMcpServer{*name,
                        std::move(*pluginID),
                        std::move(*information),
                        std::move(*parsedTools),
                        std::move(*parsedResources),
                        std::move(*parsedTemplates),
                        AgentExtensionSettingsResponseParser::parseAuthenticationStatus(*authentication)};
}

}  // namespace

std::expected<AgentMcpServer, AgentExtensionSettingsFailure> AgentMcpServer::parse(const VadedJSONValue& element) {
  auto server = serverEntry(element);
  if (!server) return std::unexpected(AgentExtensionSettingsFailure::responseInvalid("mcpServerStatusList"));
  return std::move(*server);
}

}  // namespace wayfern
