#pragma once
// One page request, for duplicate detection: the same request id from two documents is two requests.
#include <cstddef>
#include <functional>
#include <string>

#include "app/conversation/page_bridge/bridge/conversation_bridge_identifiers.hpp"

namespace wayfern {

struct ConversationBridgeRequestKey {
  ConversationDocumentGeneration generation;
  std::string requestID;

  friend bool operator==(const ConversationBridgeRequestKey&, const ConversationBridgeRequestKey&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::ConversationBridgeRequestKey> {
  std::size_t operator()(const wayfern::ConversationBridgeRequestKey& key) const noexcept {
    const std::size_t generationHash = std::hash<wayfern::ConversationDocumentGeneration>{}(key.generation);
    return generationHash ^ (std::hash<std::string>{}(key.requestID) + 0x9e3779b97f4a7c15ULL + (generationHash << 6) +
                             (generationHash >> 2));
  }
};
