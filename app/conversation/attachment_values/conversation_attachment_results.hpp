#pragma once
// What a picker and a paste end with. An empty selection list is a choice, not a cancellation.
#include <variant>
#include <vector>

#include "app/conversation/attachment_values/conversation_attachment_paste_failure.hpp"
#include "app/conversation/attachment_values/conversation_attachment_picker_failure.hpp"
#include "app/conversation/attachment_values/conversation_attachment_values.hpp"

namespace wayfern {

struct ConversationAttachmentPickerResult {
  struct Selected {
    std::vector<ConversationAttachmentSelection> selections;  // in the panel's order
    friend bool operator==(const Selected&, const Selected&) = default;
  };
  struct Failed {
    ConversationAttachmentPickerFailure failure;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };
  std::variant<Selected, Failed, Cancelled> value;
  friend bool operator==(const ConversationAttachmentPickerResult&, const ConversationAttachmentPickerResult&) =
      default;
};

struct ConversationAttachmentPasteResult {
  struct Selected {
    std::vector<ConversationAttachmentSelection> selections;  // in the workspace, or already local
    friend bool operator==(const Selected&, const Selected&) = default;
  };
  struct Failed {
    ConversationAttachmentPasteFailure failure;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Selected, Failed> value;
  friend bool operator==(const ConversationAttachmentPasteResult&, const ConversationAttachmentPasteResult&) = default;
};

}  // namespace wayfern
