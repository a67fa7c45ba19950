#pragma once
// The page's request to show an information block in a preview window ("informationBlockPreview"):
// checked, with attachment image URLs read into data URLs, before the item's presenter opens it.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_identifiers.hpp"

namespace wayfern {

struct ConversationInformationBlockPreview {
  std::string title;     // untrimmed
  std::string markdown;  // untrimmed
  std::vector<std::string> imageDataURLs;
  friend bool operator==(const ConversationInformationBlockPreview&, const ConversationInformationBlockPreview&) = default;
};

// An attachment image's media type and bytes, or nothing when it cannot be read.
struct ConversationAttachmentImage {
  std::string mediaType;
  std::string bytes;
};
using ConversationAttachmentImageReader = std::function<std::optional<ConversationAttachmentImage>(const std::string& url)>;

// The preview, or nothing when the message breaks a rule (the item records `invalidBridgeMessage`).
std::optional<ConversationInformationBlockPreview> readInformationBlockPreview(
    const VadedJSONValue& body, const std::optional<ConversationDocumentGeneration>& currentGeneration,
    const ConversationAttachmentImageReader& readAttachmentImage);

}  // namespace wayfern
