#pragma once
// The page's "attachmentPaste" command: reads the paste, answers files at hand at once, and races a
// pending materialisation into the workspace against the command's deadline. The raced answer is sent
// only while the command is still current; a cancelled command (the page's "attachmentPasteCancel")
// sends nothing and its materialisation leaves nothing in the workspace. Main thread.
#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachment_values/conversation_attachment_pasting.hpp"
#include "app/conversation/attachments/paste/conversation_attachment_command_host.hpp"

namespace foundation {
class Clock;
}

namespace wayfern {

// How the race of a materialisation against the deadline ended.
struct AttachmentPasteRaceResult {
  struct Paste {
    ConversationAttachmentPasteResult result;
  };
  struct Deadline {};
  struct Cancelled {};
  std::variant<Paste, Deadline, Cancelled> value;
};

boost::asio::awaitable<void> handleAttachmentPaste(ConversationAttachmentCommandHost& host,
                                                   ConversationAttachmentPasting& pasteboard, foundation::Clock& clock,
                                                   ConversationBridgeCommand command);

}  // namespace wayfern
