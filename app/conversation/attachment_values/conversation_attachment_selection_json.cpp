#include "app/conversation/attachment_values/conversation_attachment_selection_json.hpp"

namespace wayfern {

foundation::Json conversationAttachmentSelectionJSON(const ConversationAttachmentSelection& selection) {
  return foundation::JsonObject{{"id", selection.id.text()},
                                {"kind", std::string(foundation::caseName(selection.kind))},
                                {"name", selection.name},
                                {"path", selection.path},
                                {"isDirectory", selection.isDirectory}};
}

foundation::Json attachmentPickResultJSON(const std::vector<ConversationAttachmentSelection>& selections) {
  foundation::JsonArray attachments;
  for (const auto& selection : selections) attachments.push_back(conversationAttachmentSelectionJSON(selection));
  return foundation::JsonObject{{"cancelled", false}, {"attachments", std::move(attachments)}};
}

foundation::Json attachmentPickCancelledJSON() {
  return foundation::JsonObject{{"cancelled", true}, {"attachments", foundation::JsonArray{}}};
}

}  // namespace wayfern
