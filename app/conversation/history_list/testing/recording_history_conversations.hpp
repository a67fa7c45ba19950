#pragma once
// Conversation items the home view model makes and releases, recorded in process: the item is a
// main-thread object of the same process, so no peer stands behind it.
#include <memory>
#include <string>
#include <vector>

#include "app/conversation/history_list/home_history_conversation.hpp"

namespace wayfern::testing {

class RecordedHistoryConversation final : public HomeHistoryConversation {
 public:
  RecordedHistoryConversation(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

  std::shared_ptr<ConversationWebItem> webItem() const override { return nullptr; }
  std::optional<ThreadID> threadID() const override { return thread; }
  bool hasPendingCreatedThread() const override { return false; }
  std::optional<std::filesystem::path> workspaceURL() const override { return workspace; }
  bool hasConversationMutationInFlight() const override { return mutationInFlight; }
  bool hasFirstMessageCoordinator() const override { return composesFirstMessage; }
  bool offersProblemReport() const override { return false; }
  void presentProblemReport() override {}
  void release(const std::string& reason) override { log_.push_back(name_ + " released: " + reason); }
  void setRequestNewConversationHandler(std::function<CompanionConversationNewTaskRequestOutcome()> handler) override {
    requestNewConversation = std::move(handler);
  }
  void setThreadAdoptionHandler(std::function<void(const ThreadID&)> handler) override {
    adoptThread = std::move(handler);
  }

  std::optional<ThreadID> thread;
  std::optional<std::filesystem::path> workspace;
  bool mutationInFlight = false;
  bool composesFirstMessage = false;
  std::function<CompanionConversationNewTaskRequestOutcome()> requestNewConversation;
  std::function<void(const ThreadID&)> adoptThread;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

class RecordingHistoryConversations final : public HomeHistoryConversationFactory {
 public:
  std::shared_ptr<HomeHistoryConversation> conversationFor(const ThreadID& thread) override {
    auto item = std::make_shared<RecordedHistoryConversation>(thread.rawValue(), log);
    item->thread = thread;
    log.push_back(thread.rawValue() + " made");
    made.push_back(item);
    return item;
  }
  std::shared_ptr<HomeHistoryConversation> newTaskConversation(
      const std::optional<std::filesystem::path>& workspace) override {
    auto item = std::make_shared<RecordedHistoryConversation>("new task", log);
    item->workspace = workspace;
    item->composesFirstMessage = true;
    log.push_back(workspace ? "new task made in " + workspace->string() : "new task made");
    made.push_back(item);
    return item;
  }

  std::vector<std::string> log;
  std::vector<std::shared_ptr<RecordedHistoryConversation>> made;
};

}  // namespace wayfern::testing
