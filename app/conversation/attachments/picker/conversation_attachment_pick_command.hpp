#pragma once
// The page's "attachmentPick" command: {"kind": one of the five picker kinds}. Shows the picker on the
// window of the item's web view, races it against the command's deadline and cancellation and, while
// the command is current, authorises the picked paths for display and answers
// {"cancelled", "attachments"}; an answer for a replaced document or a finished command is dropped.
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachments/authorization/conversation_web_item_attachment_authorization.hpp"
#include "app/conversation/attachments/picker/conversation_attachment_command_context.hpp"

namespace wayfern {

// The kind of {"kind": text}, exactly one member; nothing otherwise.
std::optional<ConversationAttachmentPickerKind> decodeAttachmentPickRequest(const VadedJSONValue& params);

boost::asio::awaitable<void> handleAttachmentPick(ConversationAttachmentCommandContext context,
                                                  ConversationWebItemAttachmentAuthorization authorization,
                                                  ConversationBridgeCommand command);

}  // namespace wayfern
