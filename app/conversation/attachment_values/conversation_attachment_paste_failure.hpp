#pragma once
// Why pasting files or images into a conversation failed.
#include <cstdint>
#include <optional>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ConversationAttachmentPasteFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    workspaceWriteFailed,         // carries `errorNumber`
    promisedFileReceptionFailed,  // carries `errorNumber`
    pasteboardUnavailable,
    fileRepresentationUnavailable,
    tooManyFiles,
    invalidLocalFile,
    workspaceInvalid,
    materializedFileInvalid,
    cancelled
  );
  Case kind = Case::cancelled;
  std::optional<std::int32_t> errorNumber;
  friend bool operator==(const ConversationAttachmentPasteFailure&, const ConversationAttachmentPasteFailure&) =
      default;
};

}  // namespace wayfern
