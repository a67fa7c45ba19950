#include "app/conversation/page_bridge/document/conversation_page_globals.hpp"

#include "app/agent_runtime/infrastructure/instructions/agent_runtime_fixed_instructions.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

std::string conversationPreparationPathsJSON(const std::filesystem::path& resourcesDirectory) {
  const auto instructions = AgentRuntimeFixedInstructions::loadAll(resourcesDirectory);
  if (!instructions) return "{}";
  foundation::JsonObject paths;
  for (const AgentRuntimeFixedInstructions& set : *instructions) {
    using Kind = AgentRuntimeFixedInstructions::Kind;
    if (set.kind() == Kind::browser) paths[set.resourceURL().string()] = "browser";
    if (set.kind() == Kind::computer) paths[set.resourceURL().string()] = "computer";
  }
  foundation::JsonWriteOptions options;
  options.escapeSlash = true;
  const auto text = foundation::writeJson(foundation::Json(std::move(paths)), options);
  return text ? *text : "{}";
}

std::string conversationPageGlobalsScript(const ConversationDocumentGeneration& generation,
                                          const ConversationTransferEpoch& epoch,
                                          const std::string& preparationPathsJSON, WayfernLanguage language) {
  return "window.WayfernDocumentGeneration = \"" + generation.text() + "\";\n" +
         "window.WayfernTransferEpoch = \"" + epoch.text() + "\";\n" +
         "window.WayfernDiagnosticsEnabled = false;\n" +
         "window.WayfernPreparationPaths = " + preparationPathsJSON + ";\n" +
         "window.WayfernLanguage = \"" + std::string(localeIdentifier(language)) + "\";";
}

}  // namespace wayfern
