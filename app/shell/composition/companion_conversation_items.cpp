#include "app/shell/composition/companion_conversation_items.hpp"

#include <utility>

#include "app/companion/hosts/companion_conversation_web_page.hpp"
#include "app/conversation/recovery_view/agent_runtime_recovery_view.hpp"
#include "app/conversation/desktop_services/url_opening/macos_conversation_external_url_opener.hpp"
#include "app/shell/composition/conversation_item_composition.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

// The switch controller's pages of one companion.
class CompanionSwitchPages final : public CompanionConversationItemMaking {
 public:
  CompanionSwitchPages(std::shared_ptr<CompanionConversationItems> pages, CompanionConversationItemContext context)
      : pages_(std::move(pages)), context_(std::move(context)) {}

  std::shared_ptr<CompanionConversationItem> makeResumeItem(
      const ThreadID& threadID, std::shared_ptr<ConversationThreadResumeMonitor> monitor) override {
    return pages_->makePage(context_, threadID, std::nullopt, std::move(monitor));
  }
  std::shared_ptr<CompanionConversationItem> makeNewTaskItem() override {
    return pages_->makePage(context_, std::nullopt, context_.newFirstMessage(), nullptr);
  }

 private:
  const std::shared_ptr<CompanionConversationItems> pages_;
  const CompanionConversationItemContext context_;
};

}  // namespace

CompanionConversationItems::CompanionConversationItems(Inputs inputs) : inputs_(std::move(inputs)) {
  if (inputs_.items == nullptr) foundation::contractViolation("companion pages need the application's item composition");
}

std::shared_ptr<CompanionConversationItem> CompanionConversationItems::makeInitialItem(
    const CompanionConversationItemContext& context, const std::optional<ThreadID>& threadID,
    std::optional<CompanionConversationFirstMessage> firstMessage) {
  return makePage(context, threadID, std::move(firstMessage), nullptr);
}

std::shared_ptr<CompanionConversationItemMaking> CompanionConversationItems::makeSwitchItems(
    const CompanionConversationItemContext& context) {
  return std::make_shared<CompanionSwitchPages>(shared_from_this(), context);
}

std::shared_ptr<ConversationAttachmentPicking> CompanionConversationItems::attachmentPickerFor(
    const WindowIdentity& targetWindow) const {
  if (!inputs_.readTargetGeometry) return nullptr;
  return std::make_shared<MacOSConversationAttachmentPicker>(MacOSConversationAttachmentPicker::Options{
      .targetWindow = ConversationAttachmentPickerTargetWindow{targetWindow.windowID, targetWindow.processID},
      .readTargetGeometry = inputs_.readTargetGeometry,
      .topLeftReferenceMaxY = nullptr});
}

// The banner speaks the pages' interface language.
std::function<std::unique_ptr<AgentRuntimeRecoveryView>()> CompanionConversationItems::recoveryViewMaker() const {
  if (!inputs_.makeRuntimeRecoveryView) return nullptr;
  return [make = inputs_.makeRuntimeRecoveryView, language = inputs_.effectiveLanguage] {
    auto view = make();
    if (view && language) view->setLanguage(language());
    return view;
  };
}

std::shared_ptr<CompanionConversationWebPage> CompanionConversationItems::makePage(
    const CompanionConversationItemContext& context, const std::optional<ThreadID>& threadID,
    std::optional<CompanionConversationFirstMessage> firstMessage,
    std::shared_ptr<ConversationThreadResumeMonitor> resumeMonitor) {
  // The page's own request for a new conversation reaches the page once it exists.
  auto page = std::make_shared<std::weak_ptr<CompanionConversationWebPage>>();
  ConversationItemComposition::ItemRequest request{
      .resourcesDirectory = inputs_.resourcesDirectory,
      .threadID = threadID ? std::optional(threadID->rawValue()) : std::nullopt,
      .effectiveLanguage = inputs_.effectiveLanguage,
      .externalURLOpener = std::make_shared<MacOSConversationExternalURLOpener>(),
      .threadAdopted = nullptr,
      .attachmentPicker = attachmentPickerFor(context.targetWindow),
      .requestNewConversation =
          [page] {
            auto shown = page->lock();
            return shown ? shown->requestNewConversation() : CompanionConversationNewTaskRequestOutcome::blocked;
          },
      .workspaceURL = std::nullopt,
      .givenFirstMessage = {},
      .submissionSource = context.submissionSource,
      .threadResumeMonitor = std::move(resumeMonitor),
  };
  if (firstMessage) request.givenFirstMessage = {std::move(firstMessage->coordinator), std::move(firstMessage->workspace)};
  auto composed = inputs_.items->make(std::move(request));
  auto made = std::make_shared<CompanionConversationWebPage>(CompanionConversationWebPage::Parts{
      .item = composed->item,
      .assembly = composed->assembly,
      .mainExecutor = inputs_.mainExecutor,
      .retired = [items = inputs_.items, composed] { items->retire(composed); },
      .presentBugReport = composed->presentBugReport,
      .makeRuntimeRecoveryView = recoveryViewMaker(),
  });
  // The thread archived elsewhere (the conversation window, the home window): the companion leaves it.
  composed->bridge->setThreadArchivedHandler([page] {
    if (auto shown = page->lock()) (void)shown->requestNewConversation();
  });
  *page = made;
  return made;
}

}  // namespace wayfern
