#pragma once
// The parameters of "attachmentPaste": {"source": "clipboard"|"drag", "files": [at most 32 of
// {"name", "mediaType", "byteCount"}]}, and its handled answer.
#include <optional>
#include <vector>

#include "app/conversation/attachment_values/conversation_attachment_values.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

struct ConversationAttachmentPasteRequest {
  ConversationAttachmentPasteSource source = ConversationAttachmentPasteSource::clipboard;
  std::vector<ConversationAttachmentPasteFile> files;
};

// Nothing when the parameters break a rule.
std::optional<ConversationAttachmentPasteRequest> decodeAttachmentPasteRequest(const foundation::Json& params);
std::optional<ConversationAttachmentPasteFile> decodeAttachmentPasteFile(const foundation::Json& file);

// {"handled": true, "attachments": [...]}; an empty list is the unhandled answer's.
foundation::Json attachmentPasteResultJSON(const std::vector<ConversationAttachmentSelection>& selections);
foundation::Json attachmentPasteNotHandledJSON();

}  // namespace wayfern
