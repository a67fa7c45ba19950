// Arbitrary JSON through every parser of the agent runtime's extension answers and notifications, and each
// object member through the MCP configuration reader. None may crash or hang; a configuration that reads
// must read back the same from the object it writes; removing hidden skills twice must change nothing;
// a resource read never passes its byte limit; search and categories run over any catalog that parses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/agent_tools/extensions/mcp_configuration/agent_mcp_configuration.hpp"
#include "app/agent_tools/extensions/mcp_status/agent_mcp_resource_read_result.hpp"
#include "app/agent_tools/extensions/parsing/agent_extension_settings_response_parser.hpp"
#include "app/agent_tools/extensions/plugins/agent_plugin_catalog_search.hpp"
#include "app/agent_tools/extensions/plugins/agent_plugin_response_parsing.hpp"
#include "foundation/json/json_text.hpp"

namespace {

[[noreturn]] void violated(const char* property, std::string_view input) {
  std::fprintf(stderr, "%s\ninput: %.*s\n", property, static_cast<int>(input.size()), input.data());
  std::abort();
}

void checkConfigurations(const wayfern::VadedJSONValue& value, std::string_view input) {
  const auto* object = value.ifObject();
  if (!object) return;
  for (const auto& [name, entry] : *object) {
    const auto configuration = wayfern::AgentMcpConfiguration::parse(name, entry);
    if (!configuration) continue;
    if (wayfern::AgentMcpConfiguration::parse(name, configuration->configValue()) != configuration) {
      violated("a configuration does not read back from what it writes", input);
    }
  }
}

void checkPlugins(const wayfern::VadedJSONValue& value) {
  const auto catalog = wayfern::parsePluginListResponse(value);
  if (catalog) {
    for (const auto& plugin : catalog->allPlugins()) {
      (void)plugin.installBlockReason();
      (void)wayfern::parsePluginReadResponse(value, plugin);
    }
    (void)wayfern::filterPlugins(*catalog, "a", std::nullopt, "en_US");
    (void)wayfern::categories(*catalog, "en_US");
  }
  (void)wayfern::parsePluginInstallResponse(value);
  (void)wayfern::parseMarketplaceUpgradeResponse(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Parser = wayfern::AgentExtensionSettingsResponseParser;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto value = foundation::readJson(input, {.maximumDepth = 64});
  if (!value) return 0;
  const auto shown = Parser::removeHiddenSkills(*value);
  if (Parser::removeHiddenSkills(shown) != shown) violated("removing hidden skills twice changed the answer", input);
  (void)Parser::parseSkillsListResponse(shown, "en_US");
  (void)Parser::parseMcpServerStatusListResponse(*value);
  (void)Parser::parseMcpOAuthLoginResponse(*value);
  (void)Parser::parseStartupStatusUpdate(*value);
  (void)Parser::parseOAuthLoginCompletion(*value);
  if (const auto read = wayfern::AgentMcpResourceReadResult::parse(*value, "server", "uri");
      read && read->totalByteCount > wayfern::AgentExtensionSettingsFailure::mcpResourceReadByteLimit) {
    violated("a resource read passed its byte limit", input);
  }
  checkConfigurations(*value, input);
  checkPlugins(*value);
  return 0;
}
