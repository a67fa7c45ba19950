#pragma once
// Every native call that captures the screen and is refused for lack of capture access asks the user
// through the prompt, and answers the model with what the user chose: always a failure
// {"error": "screenCapturePermissionDenied", "description": ...}, since access granted now takes effect
// only after a restart. Without a prompter, and for the debug console, no prompt is shown and the caller
// answers with its own failure.
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/native_service/computer_native_call_answer.hpp"
#include "app/computer_use/call_scope/computer_tool_call_scope.hpp"
#include "app/computer_use/screen_capture_prompting/screen_capture_permission_prompting.hpp"

namespace wayfern {

// The instruction for the model that follows the user's answer.
std::string_view screenCapturePermissionOutcomeText(ScreenCapturePermissionPromptOutcome outcome);

class ComputerScreenCapturePermissionRequest {
 public:
  // `prompter` may be null: no prompt is ever shown then. It outlives this value.
  explicit ComputerScreenCapturePermissionRequest(ScreenCapturePermissionPrompting* prompter) : prompter_(prompter) {}

  // Nothing when no prompt was shown. A given reason (also an empty one) heads the description, with a
  // line feed after it.
  boost::asio::awaitable<std::optional<ComputerNativeCallAnswer>> requestScreenCapturePermission(
      ComputerToolCallScope scope, std::optional<std::string> reason) const;

 private:
  ScreenCapturePermissionPrompting* prompter_;
};

}  // namespace wayfern
