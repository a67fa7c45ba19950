#pragma once
// The bridge commands of one web item: those running (by request id, with their tasks), the requests
// already answered (at most 4,096 keys, the oldest dropped first), the running "attachmentPaste"
// commands the page may cancel, and the one conversation-changing command allowed at a time.
// Main thread only.
#include <cstddef>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/conversation/page_bridge/bridge/conversation_bridge_request_key.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class ConversationBridgeRequestBook {
 public:
  static constexpr std::size_t kCompletedKeyLimit = 4'096;

  bool isRunning(const std::string& requestID) const { return commandTasks_.contains(requestID); }
  bool hasCompleted(const ConversationBridgeRequestKey& key) const { return completedKeys_.contains(key); }
  std::size_t completedCount() const { return completedKeys_.size(); }

  const std::optional<std::string>& activeConversationMutationRequestID() const { return activeMutation_; }
  void setActiveConversationMutationRequestID(std::string requestID) { activeMutation_ = std::move(requestID); }

  void addRunning(std::string requestID, foundation::OwnedTask<void> task, bool cancellableByPage);
  // The bookkeeping at a command's end: its key is answered (dropping the oldest other key beyond the
  // limit), and it no longer runs, is no longer cancellable and no longer the active mutation.
  void complete(const ConversationBridgeRequestKey& key);
  // Cancels a running command the page may cancel; anything else is ignored.
  void cancelByPage(const std::string& requestID);
  // The running commands' request ids, and one of them cancelled and forgotten whoever sent it (a
  // first message moving the page into its thread's scope ends the others).
  std::vector<std::string> runningRequestIDs() const;
  void cancelRunning(const std::string& requestID);
  // Document teardown: cancels every running command and forgets everything.
  void clear();

 private:
  std::map<std::string, foundation::OwnedTask<void>> commandTasks_;
  // Insertion order, so the key dropped beyond the limit is the oldest.
  std::list<ConversationBridgeRequestKey> completedOrder_;
  std::unordered_map<ConversationBridgeRequestKey, std::list<ConversationBridgeRequestKey>::iterator> completedKeys_;
  std::set<std::string> cancellableRequestIDs_;
  std::optional<std::string> activeMutation_;
};

}  // namespace wayfern
