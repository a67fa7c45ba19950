#pragma once
// What reading one paste found: files already on disk, a failure, nothing attachable, or data and
// promised files that must first be written into the workspace.
#include <memory>
#include <variant>
#include <vector>

#include "app/conversation/attachment_values/conversation_attachment_paste_materializing.hpp"

namespace wayfern {

struct ConversationAttachmentPasteOutcome {
  struct Selected {
    std::vector<ConversationAttachmentSelection> selections;
  };
  struct Failed {
    ConversationAttachmentPasteFailure failure;
  };
  struct Materialize {
    std::shared_ptr<ConversationAttachmentPasteMaterializing> materialization;
  };
  struct NotHandled {};
  std::variant<Selected, Failed, Materialize, NotHandled> value;
};

}  // namespace wayfern
