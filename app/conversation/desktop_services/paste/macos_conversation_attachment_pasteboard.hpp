#pragma once
// The conversation web item's paste reader: "clipboard" reads the display's clipboard, "drag" the
// snapshot of the last drop on the conversation view (an X11 drop's data does not outlive the drop).
// Pending pastes it finds are materialised with its clock and blocking executor. Main thread.
#include <optional>

#include "app/conversation/attachment_values/conversation_attachment_pasting.hpp"
#include "app/conversation/desktop_services/paste/conversation_pasteboard_snapshot.hpp"

typedef struct _GdkDisplay GdkDisplay;

namespace foundation {
class BlockingExecutor;
class Clock;
}  // namespace foundation

namespace wayfern {

class MacOSConversationAttachmentPasteboard final : public ConversationAttachmentPasting {
 public:
  struct Dependencies {
    GdkDisplay* display = nullptr;                     // required: whose clipboard is read
    foundation::Clock* clock = nullptr;                // required
    foundation::BlockingExecutor* blocking = nullptr;  // required
  };
  explicit MacOSConversationAttachmentPasteboard(Dependencies dependencies);

  boost::asio::awaitable<ConversationAttachmentPasteOutcome> readPaste(
      ConversationAttachmentPasteSource source, std::vector<ConversationAttachmentPasteFile> declaredFiles) override;

  // What the last drop on the conversation view carried; a "drag" paste reads it.
  void setDropSnapshot(ConversationPasteboardSnapshot snapshot) { dropSnapshot_ = std::move(snapshot); }

 private:
  Dependencies dependencies_;
  ConversationPasteboardSnapshot dropSnapshot_;
};

}  // namespace wayfern
