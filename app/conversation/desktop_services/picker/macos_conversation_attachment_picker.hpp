#pragma once
// The attachment picker of a conversation web item: one GTK file chooser per pick, configured for the
// picker kind, modal and attached to the asking view's window (through the desktop portal when one
// runs, else GTK's own dialog). The chosen files become selections by the shared selection rule; a
// chosen symbolic link stands for the file it points to. Cancelling the pick's task closes a chooser
// still shown. Main thread.
#include <memory>

#include "app/conversation/attachments/conversation_attachment_picking.hpp"

namespace wayfern {

class MacOSConversationAttachmentPicker final : public ConversationAttachmentPicking {
 public:
  // The chooser's title, which tests find it by.
  static constexpr const char* kTitle = "Choose Files";

  boost::asio::awaitable<ConversationAttachmentPickerResult> pick(
      ConversationAttachmentPickerKind kind, std::shared_ptr<ConversationAttachmentPickerPresentationAnchor> anchor) override;
};

}  // namespace wayfern
