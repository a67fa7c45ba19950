#pragma once
// Drops on a conversation view. An X11 drop's data lasts only as long as the drop, so the view's own
// drop target is placed ahead of the web view's (it sees each drop first and takes the ones it can
// use): files, an image or text are read within bounds while the drop lasts, the drop is finished, and
// what it carried is handed on: files and images to the paste reader as the "drag" snapshot, text to
// the page as a paste's text would go. Main context.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachment_values/conversation_attachment_values.hpp"
#include "app/conversation/desktop_services/paste/conversation_pasteboard_snapshot.hpp"
#include "foundation/json/json.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkDrop GdkDrop;

namespace foundation {
class Clock;
}

namespace wayfern {

struct ConversationViewDrop {
  ConversationPasteboardSnapshot snapshot;  // the dropped file URLs, or one item holding the dropped image
  // What the page declares to the paste command for the dropped image ("dropped-image.<extension>").
  std::vector<ConversationAttachmentPasteFile> declaredFiles;
  std::optional<std::string> text;  // dropped text, when no file nor image came with it

  bool empty() const { return snapshot.fileURLs.empty() && snapshot.items.empty() && !text; }
};

// Dropped text longer than this is not taken.
inline constexpr std::size_t droppedTextLargestByteCount = 4'194'304;

// The page's message for a drop: {"type": "attachmentDrop", "carriesFiles", "files" (what the page
// declares to "attachmentPaste" with source "drag"), "text" (or null)}.
foundation::Json conversationViewDropMessageJSON(const ConversationViewDrop& drop);

// Reads what `drop` offers: a file list first, else an image, else UTF-8 text.
boost::asio::awaitable<ConversationViewDrop> readConversationViewDrop(GdkDrop* drop, foundation::Clock& clock);

struct ConversationViewDropTargetInputs {
  foundation::Clock* clock = nullptr;                                  // required: the reads' bounds
  std::function<void(boost::asio::awaitable<void>)> startMainTask;     // required: runs each drop's read
  std::function<void(ConversationViewDrop)> received;                  // required: a drop that carried something
};

// Puts the drop target on `view`; it lives as long as the view.
void installConversationViewDropTarget(GtkWidget* view, ConversationViewDropTargetInputs inputs);

}  // namespace wayfern
