// The selected history thread and the conversation shown for it.
#include "app/conversation/history_list/home_view_model.hpp"

#include <algorithm>

namespace wayfern {

void HomeViewModel::selectHistoryThread(std::optional<ThreadID> thread) {
  if (selectedThreadID_ && thread && *selectedThreadID_ == *thread) return;
  if (!selectedThreadID_ && !thread && !historyConversation_) return;
  if (const auto item = historyConversation_) {
    releaseHistoryConversation(item, "home-history-selection-changed");
    assign(historyConversation_, {});
  }
  assign(selectedThreadID_, thread);
  if (thread && conversations_) showHistoryConversation(conversations_->conversationFor(*thread));
}

const ConversationHistorySummary* HomeViewModel::selectedSummary() const {
  if (!selectedThreadID_) return nullptr;
  for (const auto* list : {&history_.threads, &recent_.threads}) {
    const auto found = std::ranges::find(*list, *selectedThreadID_, &ConversationHistorySummary::id);
    if (found != list->end()) return &*found;
  }
  return nullptr;
}

bool HomeViewModel::showNewTaskConversation() {
  if (!conversations_) return false;
  auto replacement = conversations_->newTaskConversation(std::nullopt);
  if (!replacement) return false;
  if (const auto item = historyConversation_) releaseHistoryConversation(item, "current-item-replaced");
  assign(selectedThreadID_, {});
  showHistoryConversation(std::move(replacement));
  return true;
}

void HomeViewModel::releaseHistoryConversation(const std::shared_ptr<HomeHistoryConversation>& item,
                                               const std::string& reason) {
  item->release(reason);
}

void HomeViewModel::showHistoryConversation(std::shared_ptr<HomeHistoryConversation> item) {
  if (!item) return;
  const std::weak_ptr<HomeViewModel> model = weak_from_this();
  const std::weak_ptr<HomeHistoryConversation> shown = item;
  item->setRequestNewConversationHandler([model, shown] {
    const auto self = model.lock();
    const auto current = shown.lock();
    if (!self || !current) return CompanionConversationNewTaskRequestOutcome::blocked;
    return self->handleHistoryNewTaskRequest(current);
  });
  item->setThreadAdoptionHandler([model, shown](const ThreadID& thread) {
    const auto self = model.lock();
    const auto current = shown.lock();
    if (self && current) self->handleHistoryThreadAdoption(current, thread);
  });
  assign(historyConversation_, std::move(item));
}

CompanionConversationNewTaskRequestOutcome HomeViewModel::handleHistoryNewTaskRequest(
    const std::shared_ptr<HomeHistoryConversation>& item) {
  using Outcome = CompanionConversationNewTaskRequestOutcome;
  if (item != historyConversation_ || !conversations_) return Outcome::blocked;
  if (item->hasConversationMutationInFlight()) return Outcome::blocked;
  const auto workspace = item->workspaceURL();
  if (!workspace) return Outcome::blocked;
  if (!item->threadID() && !item->hasPendingCreatedThread()) return Outcome::alreadyUnbound;
  auto replacement = conversations_->newTaskConversation(workspace);
  if (!replacement) return Outcome::blocked;
  releaseHistoryConversation(item, "current-item-replaced");
  assign(selectedThreadID_, {});
  showHistoryConversation(std::move(replacement));
  return Outcome::started;
}

void HomeViewModel::handleHistoryThreadAdoption(const std::shared_ptr<HomeHistoryConversation>& item,
                                                const ThreadID& thread) {
  if (item != historyConversation_) return;
  assign(selectedThreadID_, std::optional<ThreadID>(thread));
}

void HomeViewModel::validateHistorySelection() {
  // A new task keeps its selection while its thread is not listed yet.
  if (historyConversation_ && historyConversation_->hasFirstMessageCoordinator()) return;
  if (!selectedThreadID_) return;
  const auto& selected = *selectedThreadID_;
  if (std::ranges::none_of(history_.threads, [&](const auto& row) { return row.id == selected; })) {
    selectHistoryThread(std::nullopt);
  }
}

}  // namespace wayfern
