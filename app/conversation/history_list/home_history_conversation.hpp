#pragma once
// The conversation the history screens show beside the list, as the home view model drives it: made for
// a selected thread, or for a new task in the workspace of the conversation it replaces, and released
// (its document ended) before the model lets go of it. The conversation item implements it; the model
// holds the only strong reference.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/agent_ids/thread_id.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class ConversationWebItem;

// What a request of the shown page for a new conversation came to; the first two count as served.
FOUNDATION_NAMED_ENUM(CompanionConversationNewTaskRequestOutcome, started, alreadyUnbound, blocked);

class HomeHistoryConversation {
 public:
  virtual ~HomeHistoryConversation() = default;

  // The page the windows show; none where nothing is shown (items recorded by tests).
  virtual std::shared_ptr<ConversationWebItem> webItem() const = 0;
  virtual std::optional<ThreadID> threadID() const = 0;
  // A thread the page created that the item has not adopted yet.
  virtual bool hasPendingCreatedThread() const = 0;
  virtual std::optional<std::filesystem::path> workspaceURL() const = 0;
  // A conversation mutation of the page (its request id) is in flight.
  virtual bool hasConversationMutationInFlight() const = 0;
  // The item composes a first message (a new task whose thread may not exist yet).
  virtual bool hasFirstMessageCoordinator() const = 0;
  // Opens an empty problem report on the page; only where `offersProblemReport` (a feedback client composed).
  virtual bool offersProblemReport() const = 0;
  virtual void presentProblemReport() = 0;

  // Ends the item, in this order: its pending new-task replacement readiness fails with
  // documentNotCurrent, its thread-resume monitor learns threadResumeObservationEnded, its pending first
  // message is abandoned, and its document is torn down with `reason`.
  virtual void release(const std::string& reason) = 0;

  // Replace the handlers set earlier: the page asks for a new conversation; the item adopted a thread.
  virtual void setRequestNewConversationHandler(std::function<CompanionConversationNewTaskRequestOutcome()> handler) = 0;
  virtual void setThreadAdoptionHandler(std::function<void(const ThreadID&)> handler) = 0;
};

class HomeHistoryConversationFactory {
 public:
  virtual ~HomeHistoryConversationFactory() = default;
  // An item for the thread: no workspace, no first-message coordinator, no resume monitor.
  virtual std::shared_ptr<HomeHistoryConversation> conversationFor(const ThreadID& thread) = 0;
  // An item without a thread composing a first message in `workspace` (none: a new workspace of the
  // application's own), without companion context.
  virtual std::shared_ptr<HomeHistoryConversation> newTaskConversation(
      const std::optional<std::filesystem::path>& workspace) = 0;
};

}  // namespace wayfern
