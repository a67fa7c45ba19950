#include "app/conversation/attachments/paste/conversation_attachment_paste_request.hpp"

#include "app/conversation/attachment_values/conversation_attachment_selection_json.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

constexpr std::size_t largestDeclaredFileCount = 32;
constexpr std::size_t longestName = 1024;
constexpr std::size_t longestMediaType = 255;

bool fitsText(const std::string& text, std::size_t longest) {
  return text.find('\0') == std::string::npos && foundation::text::scalarCount(text) <= longest;
}

}  // namespace

std::optional<ConversationAttachmentPasteFile> decodeAttachmentPasteFile(const foundation::Json& file) {
  const auto* object = file.ifObject();
  if (object == nullptr || object->size() != 3) return std::nullopt;
  const auto* name = foundation::findString(*object, "name");
  const auto* mediaType = foundation::findString(*object, "mediaType");
  const auto* byteCount = foundation::findMember(*object, "byteCount");
  const std::int64_t* count = byteCount ? byteCount->ifInteger() : nullptr;
  if (!name || name->empty() || !fitsText(*name, longestName) || !mediaType || !fitsText(*mediaType, longestMediaType) ||
      !count || *count < 0) {
    return std::nullopt;
  }
  return ConversationAttachmentPasteFile{*name, *mediaType, *count};
}

std::optional<ConversationAttachmentPasteRequest> decodeAttachmentPasteRequest(const foundation::Json& params) {
  const auto* object = params.ifObject();
  if (object == nullptr || object->size() != 2) return std::nullopt;
  const auto* sourceText = foundation::findString(*object, "source");
  const auto source = sourceText ? conversationAttachmentPasteSource(*sourceText) : std::nullopt;
  const auto* files = foundation::findMember(*object, "files");
  const auto* list = files ? files->ifArray() : nullptr;
  if (!source || !list || list->size() > largestDeclaredFileCount) return std::nullopt;
  ConversationAttachmentPasteRequest request{*source, {}};
  for (const auto& element : *list) {
    auto file = decodeAttachmentPasteFile(element);
    if (!file) return std::nullopt;
    request.files.push_back(std::move(*file));
  }
  return request;
}

foundation::Json attachmentPasteResultJSON(const std::vector<ConversationAttachmentSelection>& selections) {
  foundation::JsonArray attachments;
  for (const auto& selection : selections) attachments.push_back(conversationAttachmentSelectionJSON(selection));
  return foundation::JsonObject{{"handled", !selections.empty()}, {"attachments", std::move(attachments)}};
}

foundation::Json attachmentPasteNotHandledJSON() { return attachmentPasteResultJSON({}); }

}  // namespace wayfern
