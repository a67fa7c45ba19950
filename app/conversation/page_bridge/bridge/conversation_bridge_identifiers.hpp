#pragma once
// The identities the conversation page and the native side exchange: the web item (one page host),
// the loaded document (a fresh generation per load) and the transfer epoch of a document's deliveries.
// Each wraps one UUID; equal and hashed by it.
#include <cstddef>
#include <functional>
#include <string>

#include "foundation/text/uuid.hpp"

namespace wayfern {

template <class Tag>
struct ConversationBridgeIdentifier {
  foundation::Uuid rawValue;

  static ConversationBridgeIdentifier random() { return {foundation::Uuid::random()}; }
  // The canonical upper-case text, as the native side writes it to the page.
  std::string text() const { return rawValue.text(); }

  friend bool operator==(const ConversationBridgeIdentifier&, const ConversationBridgeIdentifier&) = default;
};

using ConversationWebItemID = ConversationBridgeIdentifier<struct ConversationWebItemIDTag>;
using ConversationDocumentGeneration = ConversationBridgeIdentifier<struct ConversationDocumentGenerationTag>;
using ConversationTransferEpoch = ConversationBridgeIdentifier<struct ConversationTransferEpochTag>;

}  // namespace wayfern

template <class Tag>
struct std::hash<wayfern::ConversationBridgeIdentifier<Tag>> {
  std::size_t operator()(const wayfern::ConversationBridgeIdentifier<Tag>& identifier) const noexcept {
    return std::hash<foundation::Uuid>{}(identifier.rawValue);
  }
};
