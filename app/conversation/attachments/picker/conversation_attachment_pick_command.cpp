#include "app/conversation/attachments/picker/conversation_attachment_pick_command.hpp"

#include "app/conversation/attachment_values/conversation_attachment_selection_json.hpp"
#include "app/conversation/attachments/picker/conversation_attachment_picker_race.hpp"

namespace wayfern {

namespace {

using PickFailure = ConversationWebItemFailure;

}  // namespace

std::optional<ConversationAttachmentPickerKind> decodeAttachmentPickRequest(const VadedJSONValue& params) {
  const auto* object = params.ifObject();
  if (!object || object->size() != 1) return std::nullopt;
  const auto* kind = params.findString("kind");
  if (!kind) return std::nullopt;
  return conversationAttachmentPickerKind(*kind);
}

boost::asio::awaitable<void> handleAttachmentPick(ConversationAttachmentCommandContext context,
                                                  ConversationWebItemAttachmentAuthorization authorization,
                                                  ConversationBridgeCommand command) {
  const auto kind = decodeAttachmentPickRequest(command.params);
  if (!kind) {
    co_await context.sendFailure(command, PickFailure::invalidAttachmentPickerRequest());
    co_return;
  }
  auto anchor = context.presentationAnchor();
  if (!anchor) {
    co_await context.sendFailure(command,
                                 PickFailure::attachmentPicker(ConversationAttachmentPickerFailure::presentationAnchorUnavailable));
    co_return;
  }
  const auto outcome = co_await raceAttachmentPicker(context, *kind, std::move(anchor),
                                                     std::chrono::milliseconds(command.deadlineMilliseconds));
  if (!context.isCurrent(command)) co_return;
  if (const auto* selections = pickedSelections(outcome)) {
    authorization.authorizeSelections(*selections);
    co_await context.deliverCommandResult(command, attachmentPickResultJSON(*selections));
  } else if (auto failure = attachmentPickerRaceFailure(outcome)) {
    co_await context.sendFailure(command, std::move(*failure));
  } else {
    co_await context.deliverCommandResult(command, attachmentPickCancelledJSON());
  }
}

}  // namespace wayfern
