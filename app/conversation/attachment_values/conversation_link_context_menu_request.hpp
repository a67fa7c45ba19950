#pragma once
// A conversation page's request for the native menu of a link: exactly the members "kind",
// "generation", "url", "clientX" and "clientY", checked before any menu is shown.
#include <expected>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ConversationLinkContextMenuRequestFailure,
  invalidShape,       // other members, or a kind other than "linkContextMenu"
  invalidGeneration,  // not a UUID in its canonical upper- or lower-case text
  invalidURL,         // not a text of 1 to 8,192 bytes
  invalidLocation     // a position that is not a finite number from 0 to 1,000,000
);

struct ConversationLinkContextMenuRequest {
  foundation::Uuid generationUUID;
  std::string url;
  double clientX = 0;
  double clientY = 0;

  static std::expected<ConversationLinkContextMenuRequest, ConversationLinkContextMenuRequestFailure> parse(
      const foundation::Json& body);
  friend bool operator==(const ConversationLinkContextMenuRequest&, const ConversationLinkContextMenuRequest&) = default;
};

}  // namespace wayfern
