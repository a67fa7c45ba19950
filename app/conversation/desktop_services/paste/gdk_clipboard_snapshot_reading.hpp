#pragma once
// The X11 clipboard read into a snapshot. Its owner is another program that answers each request, so
// every read is bounded (gdk_representation_reading.hpp); only what a paste can use is read: the file
// list, a representation for each declared file, and one image.
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachment_values/conversation_attachment_values.hpp"
#include "app/conversation/desktop_services/paste/conversation_pasteboard_snapshot.hpp"

typedef struct _GdkClipboard GdkClipboard;

namespace foundation {
class Clock;
}

namespace wayfern {

boost::asio::awaitable<ConversationPasteboardSnapshot> readGdkClipboardSnapshot(
    GdkClipboard* clipboard, const std::vector<ConversationAttachmentPasteFile>& declaredFiles, foundation::Clock& clock);

// The "file:" URLs of a text/uri-list (or a file manager's copied-files list), in order.
std::vector<std::string> fileURLsOfURIList(std::string_view list);

}  // namespace wayfern
