#pragma once
// The prompt that asks the user about the capture of other applications' windows, as the native service
// holds it: raised for one turn, answered by the user, withdrawn when the turn ends or cancelled when
// the agent runtime stops (both answer `cancelled`).
#include <boost/asio/awaitable.hpp>

#include "app/shared_values/thread_id.hpp"
#include "app/shared_values/uuid_identifiers.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ScreenCapturePermissionPromptScope {
  AgentRuntimeGeneration runtimeGeneration;
  ThreadID threadID;
  AgentTurnID turnID;
  friend bool operator==(const ScreenCapturePermissionPromptScope&, const ScreenCapturePermissionPromptScope&) = default;
};

FOUNDATION_NAMED_ENUM(ScreenCapturePermissionPromptOutcome, authorizationRequested, authorizationRequestUnavailable,
                      declined, presentationUnavailable, cancelled)

class ScreenCapturePermissionPrompting {
 public:
  virtual ~ScreenCapturePermissionPrompting() = default;
  // Raises the prompt for the turn and gives the user's answer, or `cancelled` when it is withdrawn.
  virtual boost::asio::awaitable<ScreenCapturePermissionPromptOutcome> awaitPromptOutcome(
      ScreenCapturePermissionPromptScope scope) = 0;
  virtual boost::asio::awaitable<void> withdrawPrompt(ScreenCapturePermissionPromptScope scope) = 0;
  virtual boost::asio::awaitable<void> cancelAllPrompts() = 0;
};

}  // namespace wayfern
