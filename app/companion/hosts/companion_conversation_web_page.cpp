#include "app/companion/hosts/companion_conversation_web_page.hpp"

#include <utility>

#include "app/conversation/conversation_item/conversation_web_item_assembly.hpp"
#include "app/conversation/recovery_view/agent_runtime_recovery_view.hpp"
#include "app/conversation/page_bridge/item_bridge/conversation_web_item_bridge.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "app/conversation/window/surface/conversation_web_surface.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

CompanionConversationWebPage::CompanionConversationWebPage(Parts parts) : parts_(std::move(parts)) {
  if (!parts_.item) foundation::contractViolation("a companion page needs its web item");
}

CompanionConversationWebPage::~CompanionConversationWebPage() {
  // A page dropped without being ended (a request refused after its page was built) is given back too.
  if (parts_.retired) parts_.retired();
}

CompanionConversationNewTaskRequestOutcome CompanionConversationWebPage::requestNewConversation() {
  // Copied: serving the request may replace this page.
  const auto handler = newConversationHandler_;
  return handler ? handler() : CompanionConversationNewTaskRequestOutcome::blocked;
}

const ConversationWebItemID& CompanionConversationWebPage::webItemID() const { return parts_.item->webItemID(); }

std::optional<ThreadID> CompanionConversationWebPage::threadID() const {
  const auto& text = parts_.item->threadID();
  if (!text) return std::nullopt;
  auto thread = ThreadID::initValidatingAppServerValue(*text);
  return thread ? std::optional(*thread) : std::nullopt;
}

std::optional<ThreadID> CompanionConversationWebPage::pendingCreatedThreadID() const {
  if (!parts_.assembly || !parts_.assembly->pendingCreatedThread()) return std::nullopt;
  return parts_.assembly->pendingCreatedThread()->first;
}

bool CompanionConversationWebPage::hasActiveConversationMutation() const {
  return parts_.assembly &&
         parts_.assembly->bridge()->bridgeRequests().activeConversationMutationRequestID().has_value();
}

void CompanionConversationWebPage::setConversationReplacementInProgress(bool inProgress) {
  replacementInProgress_ = inProgress;
  if (parts_.assembly) parts_.assembly->bridge()->setConversationReplacementInProgress(inProgress);
}

std::optional<ConversationDocumentReadinessOutcome> CompanionConversationWebPage::newTaskReplacementReadinessOutcome()
    const {
  return parts_.item->newTaskReplacementReadinessOutcome();
}

void CompanionConversationWebPage::setNewTaskReplacementReadinessHandler(ReadinessHandler handler) {
  *readinessHandlerInstalled_ = static_cast<bool>(handler);
  if (!handler) {
    parts_.item->setNewTaskReplacementReadinessHandler(nullptr);
    return;
  }
  parts_.item->setNewTaskReplacementReadinessHandler(
      [installed = readinessHandlerInstalled_, handler = std::move(handler)](
          const ConversationWebItemID& id, const ConversationDocumentReadinessOutcome& outcome) {
        *installed = false;
        handler(id, outcome);
      });
}

void CompanionConversationWebPage::setNewTaskPresentationPreparedHandler(PreparedHandler handler) {
  if (parts_.assembly) parts_.assembly->bridge()->setNewTaskPresentationPreparedHandler(std::move(handler));
}

void CompanionConversationWebPage::startNewTaskPresentation(
    std::function<void(ConversationNewTaskPresentationStartResult)> completion) {
  parts_.item->startNewTaskPresentation(std::move(completion));
}

void CompanionConversationWebPage::restoreNewTaskPresentation(
    std::function<void(ConversationNewTaskPresentationRestoreResult)> completion) {
  parts_.item->restoreNewTaskPresentation(std::move(completion));
}

void CompanionConversationWebPage::focusComposerForNewTask(
    std::shared_ptr<const MacOSConversationComposerFocusRequest> request,
    std::function<void(ConversationComposerFocusResult)> completion) {
  parts_.item->focusComposerForNewTask(std::move(request), std::move(completion));
}

void CompanionConversationWebPage::typeIntoComposer(const std::vector<std::string>& sent, const std::string& unsent) {
  parts_.item->typeIntoComposer(sent, unsent);
}

boost::asio::awaitable<CompanionConversationItem::FirstMessageSettlement>
CompanionConversationWebPage::settleFirstMessageRegistryAssociation() {
  // A first message whose binding was written but whose association the registry refused finishes
  // it now; a page without a first message under way owes nothing.
  const auto coordinator = parts_.assembly ? parts_.assembly->firstMessageCoordinator() : nullptr;
  if (!coordinator) co_return FirstMessageSettlement{};
  auto repairing = coordinator->repairRegistryAssociation();
  co_return co_await std::move(repairing);
}

void CompanionConversationWebPage::completeNewTaskReplacementReadiness(ConversationDocumentReadinessOutcome outcome) {
  parts_.item->completeNewTaskReplacementReadiness(std::move(outcome));
}

void CompanionConversationWebPage::forwardThreadResumeOutcome(ConversationThreadResumeOutcome outcome) {
  // The assembly's commands hold the monitor the item reports its own resume to.
  if (parts_.assembly) parts_.assembly->commandItem()->forwardThreadResumeOutcome(std::move(outcome));
}

AgentSubmissionSourceSnapshot CompanionConversationWebPage::submissionSourceSnapshot() const {
  return parts_.assembly ? parts_.assembly->submissionSourceSnapshot() : AgentSubmissionSourceSnapshot::none();
}

void CompanionConversationWebPage::abandonPendingFirstMessage() {
  if (!parts_.assembly) return;
  foundation::spawnTask(parts_.mainExecutor, parts_.assembly->retire(), "first message abandonment");
}

void CompanionConversationWebPage::tearDownDocument(const std::string& reason, std::optional<std::string> detail) {
  parts_.item->tearDownDocument(reason, std::move(detail));
  if (auto retired = std::exchange(parts_.retired, nullptr)) retired();
}

GtkWidget* CompanionConversationWebPage::surface() {
  if (!surface_) {
    std::weak_ptr<ConversationWebItemAssembly> assembly = parts_.assembly;
    if (parts_.makeRuntimeRecoveryView) runtimeRecovery_ = parts_.makeRuntimeRecoveryView();
    GtkWidget* banner = runtimeRecovery_ ? runtimeRecovery_->widget() : nullptr;
    surface_ = std::make_unique<ConversationWebSurface>(parts_.item, banner, [assembly] {
      if (auto held = assembly.lock()) held->bridge()->retryDelivery();
    });
  }
  return surface_->widget();
}

}  // namespace wayfern
