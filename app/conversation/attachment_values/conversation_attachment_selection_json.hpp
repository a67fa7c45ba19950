#pragma once
// The page's object of one picked or pasted selection, and the picker command's result object.
#include <vector>

#include "app/conversation/attachment_values/conversation_attachment_values.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// {"id" (upper-case UUID), "kind", "name", "path", "isDirectory"}.
foundation::Json conversationAttachmentSelectionJSON(const ConversationAttachmentSelection& selection);
// {"cancelled": false, "attachments": [the selections in order]}.
foundation::Json attachmentPickResultJSON(const std::vector<ConversationAttachmentSelection>& selections);
// {"cancelled": true, "attachments": []}.
foundation::Json attachmentPickCancelledJSON();

}  // namespace wayfern
