#include "app/conversation/conversation_item/conversation_web_item_history_conversation.hpp"

#include "app/conversation/conversation_item/conversation_web_item_assembly.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

ConversationWebItemHistoryConversation::ConversationWebItemHistoryConversation(Parts parts) : parts_(std::move(parts)) {
  if (!parts_.item) foundation::contractViolation("ConversationWebItemHistoryConversation needs its web item");
}

std::optional<ThreadID> ConversationWebItemHistoryConversation::threadID() const {
  if (parts_.assembly) return parts_.assembly->threadID();
  const auto& raw = parts_.item->threadID();
  if (!raw) return std::nullopt;
  auto thread = ThreadID::initValidatingAppServerValue(*raw);
  return thread ? std::optional(*thread) : std::nullopt;
}

bool ConversationWebItemHistoryConversation::hasPendingCreatedThread() const {
  return parts_.assembly && parts_.assembly->pendingCreatedThread().has_value();
}

std::optional<std::filesystem::path> ConversationWebItemHistoryConversation::workspaceURL() const {
  return parts_.item->workspaceURL();
}

bool ConversationWebItemHistoryConversation::hasConversationMutationInFlight() const {
  return parts_.assembly && parts_.assembly->bridge()->bridgeRequests().activeConversationMutationRequestID().has_value();
}

bool ConversationWebItemHistoryConversation::hasFirstMessageCoordinator() const {
  return parts_.assembly && parts_.assembly->firstMessageCoordinator() != nullptr;
}

void ConversationWebItemHistoryConversation::release(const std::string& reason) {
  if (std::exchange(released_, true)) return;
  // These items have no thread-resume monitor; the owner's retirement abandons the first message.
  parts_.item->completeNewTaskReplacementReadiness(
      ConversationDocumentReadinessOutcome::failed(ConversationWebItemFailure::documentNotCurrent()));
  parts_.item->tearDownDocument(reason);
  requestNewConversationHandler_ = nullptr;
  threadAdoptionHandler_ = nullptr;
  parts_.presentProblemReport = nullptr;
  if (auto retire = std::exchange(parts_.retire, nullptr)) retire();
}

void ConversationWebItemHistoryConversation::presentProblemReport() {
  if (parts_.presentProblemReport) parts_.presentProblemReport();
}

CompanionConversationNewTaskRequestOutcome ConversationWebItemHistoryConversation::requestNewConversation() {
  // Copied: serving the request replaces (and releases) this item.
  const auto handler = requestNewConversationHandler_;
  return handler ? handler() : CompanionConversationNewTaskRequestOutcome::blocked;
}

void ConversationWebItemHistoryConversation::threadAdopted(const ThreadID& thread) {
  if (const auto handler = threadAdoptionHandler_) handler(thread);
}

std::shared_ptr<HomeHistoryConversation> ConversationWebItemHistoryConversations::conversationFor(const ThreadID& thread) {
  return make(thread, std::nullopt);
}

std::shared_ptr<HomeHistoryConversation> ConversationWebItemHistoryConversations::newTaskConversation(
    const std::optional<std::filesystem::path>& workspace) {
  return make(std::nullopt, workspace);
}

std::shared_ptr<HomeHistoryConversation> ConversationWebItemHistoryConversations::make(
    const std::optional<ThreadID>& thread, const std::optional<std::filesystem::path>& workspace) {
  // The item is made before the conversation exists: its adoption and its page's requests reach the
  // conversation through this slot.
  auto slot = std::make_shared<std::weak_ptr<ConversationWebItemHistoryConversation>>();
  auto parts = makeParts_(
      thread, workspace,
      [slot](const ThreadID& adopted) {
        if (const auto conversation = slot->lock()) conversation->threadAdopted(adopted);
      },
      [slot] {
        const auto conversation = slot->lock();
        return conversation ? conversation->requestNewConversation() : CompanionConversationNewTaskRequestOutcome::blocked;
      });
  if (!parts.item) return nullptr;
  auto conversation = std::make_shared<ConversationWebItemHistoryConversation>(std::move(parts));
  *slot = conversation;
  return conversation;
}

}  // namespace wayfern
