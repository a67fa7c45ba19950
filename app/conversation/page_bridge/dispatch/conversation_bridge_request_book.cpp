#include "app/conversation/page_bridge/dispatch/conversation_bridge_request_book.hpp"

#include <utility>

namespace wayfern {

void ConversationBridgeRequestBook::addRunning(std::string requestID, foundation::OwnedTask<void> task,
                                               bool cancellableByPage) {
  if (cancellableByPage) cancellableRequestIDs_.insert(requestID);
  commandTasks_.emplace(std::move(requestID), std::move(task));
}

void ConversationBridgeRequestBook::complete(const ConversationBridgeRequestKey& key) {
  if (!completedKeys_.contains(key)) {
    completedOrder_.push_back(key);
    completedKeys_.emplace(key, std::prev(completedOrder_.end()));
    if (completedKeys_.size() > kCompletedKeyLimit) {
      completedKeys_.erase(completedOrder_.front());
      completedOrder_.pop_front();
    }
  }
  // Called at the end of the command's own task: dropping it leaves nothing waiting to cancel.
  if (auto running = commandTasks_.find(key.requestID); running != commandTasks_.end()) {
    auto finished = std::move(running->second);
    commandTasks_.erase(running);
  }
  cancellableRequestIDs_.erase(key.requestID);
  if (activeMutation_ == key.requestID) activeMutation_.reset();
}

void ConversationBridgeRequestBook::cancelByPage(const std::string& requestID) {
  if (!cancellableRequestIDs_.contains(requestID)) return;
  if (auto running = commandTasks_.find(requestID); running != commandTasks_.end()) running->second.cancel();
}

std::vector<std::string> ConversationBridgeRequestBook::runningRequestIDs() const {
  std::vector<std::string> requestIDs;
  for (const auto& [requestID, task] : commandTasks_) requestIDs.push_back(requestID);
  return requestIDs;
}

void ConversationBridgeRequestBook::cancelRunning(const std::string& requestID) {
  const auto running = commandTasks_.find(requestID);
  if (running == commandTasks_.end()) return;
  running->second.cancel();
  commandTasks_.erase(running);
  cancellableRequestIDs_.erase(requestID);
}

void ConversationBridgeRequestBook::clear() {
  for (auto& [requestID, task] : commandTasks_) task.cancel();
  commandTasks_.clear();
  completedOrder_.clear();
  completedKeys_.clear();
  cancellableRequestIDs_.clear();
  activeMutation_.reset();
}

}  // namespace wayfern
