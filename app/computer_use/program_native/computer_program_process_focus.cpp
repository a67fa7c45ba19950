#include "app/computer_use/program_native/computer_program_process_focus.hpp"

#include <stop_token>

#include "app/computer_use/observation/focus/action_target_identity_executor.hpp"

namespace wayfern {

std::expected<std::optional<ComputerProgramFocusedWindow>, std::string> AccessibilityProcessFocus::focusedWindow(
    std::int32_t processID) {
  // Already on the blocking pool: the caller looks at its task's cancellation around the call.
  const auto window = MacOSComputerActionTargetIdentityExecutor::read(client_, readIdentity_, processID, std::stop_token{});
  if (!window) return std::unexpected(describeFocusObservationFailure(window.error()));
  if (!*window) return std::nullopt;
  return ComputerProgramFocusedWindow{(*window)->windowID, (*window)->processID};
}

std::string describeFocusObservationFailure(const ComputerActionFocusObservationFailure& failure) {
  using Case = ComputerActionFocusObservationFailure::Case;
  std::string text(foundation::caseName(failure.kind));
  if (failure.kind == Case::readFailed || failure.kind == Case::valueInvalid) {
    text += ": ";
    text += foundation::caseName(failure.attribute);
    if (!failure.diagnosticCode.empty()) text += " " + failure.diagnosticCode;
  }
  return text;
}

}  // namespace wayfern
