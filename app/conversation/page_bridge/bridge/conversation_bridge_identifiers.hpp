#pragma once
// The identities the conversation page and the native side exchange: the web item (one page host),
// the loaded document (a fresh generation per load) and the transfer epoch of a document's deliveries.
// Each wraps one UUID; equal and hashed by it.
#include <cstddef>
#include <functional>
#include <string>

#include "foundation/text/uuid.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

template <class Tag>
struct ConversationBridgeIdentifier : foundation::TypedID<ConversationBridgeIdentifier<Tag>, foundation::Uuid> {
  static ConversationBridgeIdentifier random() { return {foundation::Uuid::random()}; }
  // The canonical upper-case text, as the native side writes it to the page.
  std::string text() const { return this->rawValue.text(); }
};

using ConversationWebItemID = ConversationBridgeIdentifier<struct ConversationWebItemIDTag>;
using ConversationDocumentGeneration = ConversationBridgeIdentifier<struct ConversationDocumentGenerationTag>;
using ConversationTransferEpoch = ConversationBridgeIdentifier<struct ConversationTransferEpochTag>;

}  // namespace wayfern
