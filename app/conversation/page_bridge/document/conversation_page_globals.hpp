#pragma once
// The globals every conversation document receives before its own scripts run: its generation and
// transfer epoch, the diagnostics switch (always off), the paths of the browser and computer skill
// files, and the interface language.
#include <filesystem>
#include <string>

#include "app/shared_values/text_direction.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_identifiers.hpp"

namespace wayfern {

// The JSON object mapping the browser and computer skill files under `resourcesDirectory` to
// "browser" and "computer", every "/" written "\/"; "{}" when the skills cannot be loaded.
std::string conversationPreparationPathsJSON(const std::filesystem::path& resourcesDirectory);

// Five statements, one per line, no line feed after the last.
std::string conversationPageGlobalsScript(const ConversationDocumentGeneration& generation,
                                          const ConversationTransferEpoch& epoch,
                                          const std::string& preparationPathsJSON, WayfernLanguage language);

}  // namespace wayfern
