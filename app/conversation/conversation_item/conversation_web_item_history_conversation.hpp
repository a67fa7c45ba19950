#pragma once
// A conversation web item as the home view model shows it beside the history, and the factory that makes
// one per selected thread or new task. The model reads the item's thread, workspace, first message and
// running conversation mutation, replaces the page's handlers, and releases it: its pending new-task
// readiness fails with documentNotCurrent, its document ends with the model's reason, and its owner
// takes it back (which gives up the first message still being composed). GLib main context only.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/conversation/history_list/home_history_conversation.hpp"

namespace wayfern {

class ConversationWebItemAssembly;

class ConversationWebItemHistoryConversation final : public HomeHistoryConversation {
 public:
  struct Parts {
    std::shared_ptr<ConversationWebItem> item;  // required
    // What carries out the page's commands; none for an item that only shows a thread's page.
    std::shared_ptr<ConversationWebItemAssembly> assembly;
    // Gives the item back to its owner once its document ended; called once.
    std::function<void()> retire;
    // Opens an empty problem report on the item's page; none without a feedback client.
    std::function<void()> presentProblemReport = nullptr;
  };

  explicit ConversationWebItemHistoryConversation(Parts parts);

  std::shared_ptr<ConversationWebItem> webItem() const override { return parts_.item; }
  std::optional<ThreadID> threadID() const override;
  bool hasPendingCreatedThread() const override;
  std::optional<std::filesystem::path> workspaceURL() const override;
  bool hasConversationMutationInFlight() const override;
  bool hasFirstMessageCoordinator() const override;
  bool offersProblemReport() const override { return parts_.presentProblemReport != nullptr; }
  void presentProblemReport() override;
  void release(const std::string& reason) override;
  void setRequestNewConversationHandler(std::function<CompanionConversationNewTaskRequestOutcome()> handler) override {
    requestNewConversationHandler_ = std::move(handler);
  }
  void setThreadAdoptionHandler(std::function<void(const ThreadID&)> handler) override {
    threadAdoptionHandler_ = std::move(handler);
  }

  // The page asks for a new conversation in place of this one: blocked while nobody serves it.
  CompanionConversationNewTaskRequestOutcome requestNewConversation();
  // The item's first message made its thread and the item moved into it.
  void threadAdopted(const ThreadID& thread);
  bool isReleased() const { return released_; }

 private:
  Parts parts_;
  bool released_ = false;
  std::function<CompanionConversationNewTaskRequestOutcome()> requestNewConversationHandler_;
  std::function<void(const ThreadID&)> threadAdoptionHandler_;
};

class ConversationWebItemHistoryConversations final : public HomeHistoryConversationFactory {
 public:
  // Makes the item's parts: for a thread (no workspace), or with no thread a new conversation in
  // `workspace` (none: one of its own); `threadAdopted` is to be called once its first message made its
  // thread, `requestNewConversation` when its page asks for a new conversation in its place.
  using PartsMaker = std::function<ConversationWebItemHistoryConversation::Parts(
      const std::optional<ThreadID>& thread, const std::optional<std::filesystem::path>& workspace,
      std::function<void(const ThreadID&)> threadAdopted,
      std::function<CompanionConversationNewTaskRequestOutcome()> requestNewConversation)>;

  explicit ConversationWebItemHistoryConversations(PartsMaker makeParts) : makeParts_(std::move(makeParts)) {}

  std::shared_ptr<HomeHistoryConversation> conversationFor(const ThreadID& thread) override;
  std::shared_ptr<HomeHistoryConversation> newTaskConversation(
      const std::optional<std::filesystem::path>& workspace) override;

 private:
  std::shared_ptr<HomeHistoryConversation> make(const std::optional<ThreadID>& thread,
                                                const std::optional<std::filesystem::path>& workspace);

  PartsMaker makeParts_;
};

}  // namespace wayfern
