#include "app/conversation/desktop_services/paste/macos_conversation_attachment_pasteboard.hpp"

#include <gdk/gdk.h>

#include "app/conversation/desktop_services/paste/conversation_paste_reading.hpp"
#include "app/conversation/desktop_services/paste/gdk_clipboard_snapshot_reading.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

MacOSConversationAttachmentPasteboard::MacOSConversationAttachmentPasteboard(Dependencies dependencies)
    : dependencies_(dependencies) {
  if (!dependencies_.display || !dependencies_.clock || !dependencies_.blocking) {
    foundation::contractViolation("the paste reader needs its display, clock and blocking executor");
  }
}

boost::asio::awaitable<ConversationAttachmentPasteOutcome> MacOSConversationAttachmentPasteboard::readPaste(
    ConversationAttachmentPasteSource source, std::vector<ConversationAttachmentPasteFile> declaredFiles) {
  if (declaredFiles.size() > pasteLargestFileCount) {
    co_return ConversationAttachmentPasteOutcome{
        ConversationAttachmentPasteOutcome::Failed{{ConversationAttachmentPasteFailure::Case::tooManyFiles, std::nullopt}}};
  }
  ConversationPasteboardSnapshot snapshot = dropSnapshot_;
  if (source == ConversationAttachmentPasteSource::clipboard) {
    snapshot = co_await readGdkClipboardSnapshot(gdk_display_get_clipboard(dependencies_.display), declaredFiles,
                                                 *dependencies_.clock);
  }
  const MacOSConversationAttachmentPasteMaterialization::Dependencies materializing{dependencies_.clock,
                                                                                   dependencies_.blocking};
  co_return readPasteFromSnapshot(
      snapshot, source, declaredFiles,
      [materializing](auto localSelections, auto promiseReceivers, auto rawFiles) {
        return std::make_shared<MacOSConversationAttachmentPasteMaterialization>(
            materializing, std::move(localSelections), std::move(promiseReceivers), std::move(rawFiles));
      });
}

}  // namespace wayfern
