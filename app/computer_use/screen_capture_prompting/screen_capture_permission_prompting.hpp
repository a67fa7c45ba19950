#pragma once
// The screen-capture prompts as computer use holds them: a turn whose capture was refused for lack of
// access raises the prompt of its scope and waits for the user's answer; the turn's end withdraws it and
// the runtime's stop cancels every one (both answer `cancelled`). Callable from any executor.
#include <cstddef>
#include <functional>

#include <boost/asio/awaitable.hpp>
#include <boost/container_hash/hash.hpp>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// One turn of one thread in one launch of the agent runtime; waits for the same scope share one prompt.
struct ScreenCapturePermissionPromptScope {
  AgentRuntimeGeneration runtimeGeneration;
  ThreadID threadID;
  AgentTurnID turnID;
  friend bool operator==(const ScreenCapturePermissionPromptScope&, const ScreenCapturePermissionPromptScope&) = default;
};

FOUNDATION_NAMED_ENUM(ScreenCapturePermissionPromptOutcome,
  authorizationRequested,           // the user allowed it and the system's request was started
  authorizationRequestUnavailable,  // the user allowed it, but nothing here can ask the system
  declined,                         // the user declined
  presentationUnavailable,          // refused: as many prompts as can be shown are already pending
  cancelled                         // ended unanswered: withdrawn, all cancelled, or the wait was cancelled
);

class ScreenCapturePermissionPrompting {
 public:
  virtual ~ScreenCapturePermissionPrompting() = default;
  // Until the prompt of the scope ends; never fails (a cancelled wait answers `cancelled`).
  virtual boost::asio::awaitable<ScreenCapturePermissionPromptOutcome> awaitPromptOutcome(
      ScreenCapturePermissionPromptScope scope) = 0;
  // Ends the scope's pending prompt, if any, with `cancelled`.
  virtual boost::asio::awaitable<void> withdrawPrompt(ScreenCapturePermissionPromptScope scope) = 0;
  // Ends every pending prompt with `cancelled`.
  virtual boost::asio::awaitable<void> cancelAllPrompts() = 0;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::ScreenCapturePermissionPromptScope> {
  std::size_t operator()(const wayfern::ScreenCapturePermissionPromptScope& scope) const noexcept {
    std::size_t seed = std::hash<wayfern::AgentRuntimeGeneration>{}(scope.runtimeGeneration);
    boost::hash_combine(seed, std::hash<wayfern::ThreadID>{}(scope.threadID));
    boost::hash_combine(seed, std::hash<wayfern::AgentTurnID>{}(scope.turnID));
    return seed;
  }
};
