#include "app/computer_use/native_service/computer_screen_capture_permission_request.hpp"

namespace wayfern {

std::string_view screenCapturePermissionOutcomeText(ScreenCapturePermissionPromptOutcome outcome) {
  switch (outcome) {
    case ScreenCapturePermissionPromptOutcome::authorizationRequested:
      return "The user chose to authorize Screen Recording access, and Corvane Talvo started the desktop's authorization "
             "flow. Screen Recording access requires Corvane Talvo to be restarted before it can be used. End this "
             "turn without retrying visual tools, and wait for the user to restart Corvane Talvo before continuing.";
    case ScreenCapturePermissionPromptOutcome::authorizationRequestUnavailable:
      return "The user chose to grant Screen Recording access, but the authorization action was unavailable. End this "
             "turn without retrying visual tools, and ask the user to allow Screen Recording for Corvane Talvo in the "
             "desktop's settings manually and restart Corvane Talvo.";
    case ScreenCapturePermissionPromptOutcome::declined:
      return "The user chose not to grant Screen Recording access for now and wants the current task to continue "
             "without visual access. Do not call a method that requires Screen Recording access again in this turn. "
             "Continue with other currently available capabilities; only explain remaining limitations if those "
             "alternatives are insufficient.";
    case ScreenCapturePermissionPromptOutcome::presentationUnavailable:
      return "Screen Recording access is unavailable, and Corvane Talvo could not present the authorization choice. "
             "Ask the user whether to grant access or continue without visual access before choosing the next step.";
    case ScreenCapturePermissionPromptOutcome::cancelled: break;
  }
  return "The Screen Recording authorization choice was cancelled. Do not retry this visual method without a new user "
         "request.";
}

boost::asio::awaitable<std::optional<ComputerNativeCallAnswer>> ComputerScreenCapturePermissionRequest::requestScreenCapturePermission(
    ComputerToolCallScope scope, std::optional<std::string> reason) const {
  if (prompter_ == nullptr || scope.isDebug()) co_return std::nullopt;
  const auto& turn = *scope.runtimeTurn();
  auto prompt = prompter_->awaitPromptOutcome({turn.generation, turn.threadID, turn.turnID});
  const auto outcome = co_await std::move(prompt);
  std::string description = reason ? *reason + "\n" : std::string();
  description += screenCapturePermissionOutcomeText(outcome);
  co_return ComputerNativeCallAnswer{
      foundation::Json(foundation::JsonObject{{"error", "screenCapturePermissionDenied"}, {"description", description}}),
      false};
}

}  // namespace wayfern
