#pragma once
// The page's "pastedText" command: "create" keeps a long pasted text as a record under the runtime
// home's "attachments/pasted-text", "describe" tells the records behind paths, "read" gives a record's
// text back. Record paths are authorised for the view's attachment-file scheme. A store of its own per
// command; failures are always sent, results only while the command's document is current. Main thread.
#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachments/paste/conversation_attachment_command_host.hpp"

namespace foundation {
class BlockingExecutor;
}

namespace wayfern {

inline constexpr std::size_t pastedTextLargestDescribedPathCount = 32;

boost::asio::awaitable<void> handlePastedText(ConversationAttachmentCommandHost& host, foundation::BlockingExecutor& blocking,
                                              ConversationBridgeCommand command);

}  // namespace wayfern
