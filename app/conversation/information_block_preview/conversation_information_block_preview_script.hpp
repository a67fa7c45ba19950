#pragma once
// The globals an information-block preview page starts with: its document generation and transfer
// epoch, diagnostics off, the interface language and the block itself ({"images", "markdown",
// "title"}, keys sorted), as five assignments, one a line.
#include <optional>
#include <string>
#include <vector>

#include "foundation/text/uuid.hpp"

namespace wayfern {

struct ConversationInformationBlock {
  std::string title;
  std::string markdown;
  std::vector<std::string> images;  // image sources (data URLs)
};

// Nothing when the block cannot be written as JSON (text that is not UTF-8).
std::optional<std::string> informationBlockPreviewScript(const foundation::Uuid& generation,
                                                         const foundation::Uuid& transferEpoch,
                                                         const std::string& languageCode,
                                                         const ConversationInformationBlock& block);

}  // namespace wayfern
