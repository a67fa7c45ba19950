#pragma once
// The pick raced against the command's deadline and against the command's cancellation. The picker
// runs in a task of its own on the main executor; whatever wins, the task is cancelled after the race,
// which closes a picker still shown.
#include <chrono>
#include <memory>
#include <optional>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachment_values/conversation_attachment_results.hpp"
#include "app/conversation/attachments/picker/conversation_attachment_command_context.hpp"

namespace wayfern {

struct AttachmentPickerRaceResult {
  struct Picker {
    ConversationAttachmentPickerResult result;
    friend bool operator==(const Picker&, const Picker&) = default;
  };
  struct Deadline {
    friend bool operator==(const Deadline&, const Deadline&) = default;
  };
  struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };
  std::variant<Picker, Deadline, Cancelled> value;
  friend bool operator==(const AttachmentPickerRaceResult&, const AttachmentPickerRaceResult&) = default;
};

// The person's choice, when the race ended with one; nullptr otherwise.
const std::vector<ConversationAttachmentSelection>* pickedSelections(const AttachmentPickerRaceResult& outcome);
// The page's failure for a failed pick, a passed deadline or a cancelled command; none for a choice or a
// dismissed picker.
std::optional<ConversationWebItemFailure> attachmentPickerRaceFailure(const AttachmentPickerRaceResult& outcome);

boost::asio::awaitable<AttachmentPickerRaceResult> raceAttachmentPicker(
    const ConversationAttachmentCommandContext& context, ConversationAttachmentPickerKind kind,
    std::shared_ptr<ConversationAttachmentPickerPresentationAnchor> anchor, std::chrono::milliseconds deadline);

}  // namespace wayfern
