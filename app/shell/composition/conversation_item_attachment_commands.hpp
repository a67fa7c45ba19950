#pragma once
// The paste and pasted-text commands installed on one conversation web item: the paste reader of the
// display's clipboard and drops, and the host through which both commands reach the item (its answers,
// currentness, runtime, workspace, view authorisation and the runtime's home). Main context.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/conversation/conversation_item/conversation_web_item_assembly.hpp"

typedef struct _GdkDisplay GdkDisplay;

namespace foundation {
class BlockingExecutor;
class Clock;
}  // namespace foundation

namespace wayfern {

class ConversationWebItem;

struct ConversationItemAttachmentCommandsInputs {
  std::shared_ptr<ConversationWebItemAssembly> assembly;  // required
  std::shared_ptr<ConversationWebItem> item;              // required
  GdkDisplay* display = nullptr;                          // whose clipboard is read; none: no paste command
  std::optional<std::filesystem::path> runtimeHome;       // none: pasted texts fail with the reason
  foundation::Clock* clock = nullptr;                     // required
  foundation::BlockingExecutor* blocking = nullptr;       // required
  // Starts a main-context task nobody awaits (reading a drop); none: the item's views take no drops.
  std::function<void(boost::asio::awaitable<void>)> startMainTask = nullptr;
};

// Installs "attachmentPaste" (with a display) and "pastedText" on the assembly's command handlers, and
// with a display and a task starter the drop target of every view the item makes from now on.
void installConversationItemAttachmentCommands(ConversationItemAttachmentCommandsInputs inputs);

}  // namespace wayfern
