#pragma once
// The rule that turns a local file URL and a picker kind into a selection, shared by the picker and
// the paste. A files-and-folders pick of an image or audio file is told apart by its content type.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/conversation/attachment_values/conversation_attachment_values.hpp"

namespace wayfern {

// Reading the file's content type and kind failed; the text says why.
struct ConversationAttachmentResourceReadError {
  std::string description;
};

// Nothing for a URL that is no file URL, names no absolute path, holds a NUL or has no last component.
std::expected<std::optional<ConversationAttachmentSelection>, ConversationAttachmentResourceReadError>
makeAttachmentSelection(std::string_view fileURL, ConversationAttachmentPickerKind kind);

}  // namespace wayfern
