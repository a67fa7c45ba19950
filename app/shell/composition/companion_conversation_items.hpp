#pragma once
// The pages of companion conversations, made as the conversation windows make theirs: conversation web
// items of the application's item composition, each told who submits its messages (the companion) and,
// for a new conversation, given the companion's first-message coordinator and workspace. An item is
// retired from the composition once its page's document is torn down. Main context only.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>

#include "app/companion/activation_requests/companion_conversation_item_building.hpp"
#include "app/conversation/desktop_services/picker/macos_conversation_attachment_picker.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class AgentRuntimeRecoveryView;
class ConversationItemComposition;
class CompanionConversationWebPage;

// Held by a shared pointer: each companion's switch pages keep it.
class CompanionConversationItems final : public CompanionConversationItemBuilding,
                                         public std::enable_shared_from_this<CompanionConversationItems> {
 public:
  struct Inputs {
    // The application's; it outlives every companion page.
    ConversationItemComposition* items = nullptr;
    std::filesystem::path resourcesDirectory;
    std::function<WayfernLanguage()> effectiveLanguage;
    boost::asio::any_io_executor mainExecutor;
    // Where a companion's target window is now, for the attachment picker placed over it; none: the
    // pages' pickers open as the home window's do.
    MacOSConversationAttachmentPicker::TargetGeometryReading readTargetGeometry = nullptr;
    // The agent runtime's recovery banner above each page, as the conversation window shows it; none:
    // the pages show no banner.
    std::function<std::unique_ptr<AgentRuntimeRecoveryView>()> makeRuntimeRecoveryView = nullptr;
  };

  explicit CompanionConversationItems(Inputs inputs);

  std::shared_ptr<CompanionConversationItem> makeInitialItem(
      const CompanionConversationItemContext& context, const std::optional<ThreadID>& threadID,
      std::optional<CompanionConversationFirstMessage> firstMessage) override;
  std::shared_ptr<CompanionConversationItemMaking> makeSwitchItems(const CompanionConversationItemContext& context) override;

  // A page of `context`'s companion: the thread's (its resume reported to `resumeMonitor`), or a new
  // conversation with `firstMessage`.
  std::shared_ptr<CompanionConversationWebPage> makePage(const CompanionConversationItemContext& context,
                                                         const std::optional<ThreadID>& threadID,
                                                         std::optional<CompanionConversationFirstMessage> firstMessage,
                                                         std::shared_ptr<ConversationThreadResumeMonitor> resumeMonitor);

 private:
  std::shared_ptr<ConversationAttachmentPicking> attachmentPickerFor(const WindowIdentity& targetWindow) const;
  std::function<std::unique_ptr<AgentRuntimeRecoveryView>()> recoveryViewMaker() const;

  Inputs inputs_;
};

}  // namespace wayfern
