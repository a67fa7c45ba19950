#pragma once
// Why copying a conversation link to the clipboard failed.
#include <optional>

#include "app/shared_values/conversation_external_url.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ConversationLinkClipboardWriteFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    externalURL,  // the link failed validation; carries `urlFailure`
    writeRejected
  );
  Case kind = Case::writeRejected;
  std::optional<ConversationExternalURLOpenFailure> urlFailure;
  friend bool operator==(const ConversationLinkClipboardWriteFailure&, const ConversationLinkClipboardWriteFailure&) =
      default;
};

}  // namespace wayfern
