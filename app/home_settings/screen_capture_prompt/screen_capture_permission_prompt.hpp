#pragma once
// A pending screen-capture prompt as a conversation page sees it, and the lists of them a page observes.
#include <vector>

#include "foundation/concurrency/observer_stream.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct ScreenCapturePermissionPrompt {
  foundation::Uuid id;  // new for each prompt; the page answers with it
  ThreadID threadID;
  AgentTurnID turnID;
  friend bool operator==(const ScreenCapturePermissionPrompt&, const ScreenCapturePermissionPrompt&) = default;
};

// Every list is complete, so an observer that keeps only the newest loses nothing.
using ScreenCapturePermissionPromptStream = foundation::ObserverStream<std::vector<ScreenCapturePermissionPrompt>>;

}  // namespace wayfern
