#pragma once
// The plain values that the conversation page's attachment operations and their desktop services pass
// between them: a picked or pasted file, the picker's kind, a companion's target window, a file the page
// declares for a paste and a file authorised for a browser upload.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// The texts are the case names; the page sends and receives exactly these.
FOUNDATION_NAMED_ENUM(ConversationAttachmentPickerKind,
  images,
  audio,
  filesAndFolders,
  browserUploadSingleFile,
  browserUploadMultipleFiles
);

// Exactly one of the five texts (case-sensitive, untrimmed); nothing otherwise.
inline std::optional<ConversationAttachmentPickerKind> conversationAttachmentPickerKind(std::string_view text) {
  return foundation::caseFromName<ConversationAttachmentPickerKind>(text);
}

// One file or folder the user picked or pasted and the page may attach; fresh `id` for each.
struct ConversationAttachmentSelection {
  foundation::Uuid id;
  ConversationAttachmentPickerKind kind = ConversationAttachmentPickerKind::filesAndFolders;
  std::string name;  // as a rule the path's last component
  std::string path;  // absolute
  bool isDirectory = false;
  friend bool operator==(const ConversationAttachmentSelection&, const ConversationAttachmentSelection&) = default;
};

// The other application's window a companion panel belongs to; the picker opens beside it.
struct ConversationAttachmentPickerTargetWindow {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  friend bool operator==(const ConversationAttachmentPickerTargetWindow&,
                         const ConversationAttachmentPickerTargetWindow&) = default;
};

// A file the page declares for a paste, as the page reported it.
struct ConversationAttachmentPasteFile {
  std::string name;
  std::string mediaType;  // may be empty
  std::int64_t byteCount = 0;
  friend bool operator==(const ConversationAttachmentPasteFile&, const ConversationAttachmentPasteFile&) = default;
};

// One file of an issued browser-upload authorisation, as the page is told about it.
struct ConversationBrowserUploadAuthorizedFile {
  std::string name;  // the canonical path's last component
  std::int64_t byteCount = 0;
  friend bool operator==(const ConversationBrowserUploadAuthorizedFile&,
                         const ConversationBrowserUploadAuthorizedFile&) = default;
};

// Which pasteboard a paste reads: the general one ("clipboard") or the drag's ("drag").
FOUNDATION_NAMED_ENUM(ConversationAttachmentPasteSource,
  clipboard,
  drag
);

inline std::optional<ConversationAttachmentPasteSource> conversationAttachmentPasteSource(std::string_view text) {
  return foundation::caseFromName<ConversationAttachmentPasteSource>(text);
}

}  // namespace wayfern
