#pragma once
// What the workspace resolution reads and sets of a conversation web item: its thread, its workspace
// folder and the coordinator of a conversation that may still start its thread. Main thread only.
#include <filesystem>
#include <memory>
#include <optional>

#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

class ConversationFirstMessageCoordinator;

class ConversationWorkspaceState {
 public:
  virtual ~ConversationWorkspaceState() = default;

  // The conversation's thread; none before its first message (`threadID`).
  virtual std::optional<ThreadID> threadID() const = 0;
  // The conversation's workspace folder (`workspaceURL`); set once, then kept.
  virtual std::optional<std::filesystem::path> workspaceURL() const = 0;
  virtual void setWorkspaceURL(std::filesystem::path workspace) = 0;
  // The coordinator of a conversation that may still start its thread; null otherwise.
  virtual std::shared_ptr<ConversationFirstMessageCoordinator> firstMessageCoordinator() const = 0;
};

}  // namespace wayfern
