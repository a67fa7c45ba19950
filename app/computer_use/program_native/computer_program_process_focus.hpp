#pragma once
// The focused window of one application process, as the binding of application handles and the window
// selection read it: the window the application itself holds as its own, whichever window of another
// application is active (the conversation window is active when a turn starts). Blocking: the
// application's accessibility tree is read.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "app/computer_use/observation/shared/observation_process_identity.hpp"
#include "app/computer_use/request_model/computer_action_evidence.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

struct ComputerProgramFocusedWindow {
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  friend bool operator==(const ComputerProgramFocusedWindow&, const ComputerProgramFocusedWindow&) = default;
};

class ComputerProgramProcessFocus {
 public:
  virtual ~ComputerProgramProcessFocus() = default;
  // Nothing when the process has no focused window; the failure's description when it cannot be read.
  virtual std::expected<std::optional<ComputerProgramFocusedWindow>, std::string> focusedWindow(std::int32_t processID) = 0;
};

// Through the window that stands for the application (MacOSComputerActionTargetIdentityExecutor): its
// focused window (its active frame, else its frame stacked highest), else its focused element's window,
// else its main window, else the last window it lists; the process instance proven unchanged meanwhile.
class AccessibilityProcessFocus final : public ComputerProgramProcessFocus {
 public:
  AccessibilityProcessFocus(platform::AccessibilityClient& client, ObservationProcessIdentityReader readIdentity)
      : client_(client), readIdentity_(std::move(readIdentity)) {}
  std::expected<std::optional<ComputerProgramFocusedWindow>, std::string> focusedWindow(std::int32_t processID) override;

 private:
  platform::AccessibilityClient& client_;
  ObservationProcessIdentityReader readIdentity_;
};

// "readFailed: focusedWindow cannotComplete", the case with its evidence.
std::string describeFocusObservationFailure(const ComputerActionFocusObservationFailure& failure);

}  // namespace wayfern
