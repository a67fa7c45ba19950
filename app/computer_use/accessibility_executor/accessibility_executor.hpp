#pragma once
// MacOSComputerAccessibilityExecutor carries out one action of an accessibility batch, from scratch:
// within 10 s on the steady clock it resolves the window and the element again, reads the element's
// facts, proves by the signature that it is the element the model saw, prepares a press where the
// desktop needs it, and hands the action to its operation. Calls block until the target answers: run
// it on a thread of its own or the blocking executor.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>

#include "app/computer_use/accessibility_actions/accessibility_operation.hpp"
#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/accessibility_executor/foreground_preparation.hpp"
#include "app/computer_use/accessibility_executor/reveal_executor.hpp"
#include "app/computer_use/accessibility_reader/page_scroll_directions.hpp"
#include "app/computer_use/element_resolution/canonical_element_resolver.hpp"
#include "app/computer_use/request_model/computer_accessibility_result.hpp"

namespace wayfern {

// What one successful action produced; a named action or an attribute write produces nothing.
struct MacOSComputerAccessibilityExecution {
  std::optional<ComputerAccessibilityScrollResult> scroll;
  std::optional<ComputerAccessibilityRevealedElement> revealed;
  std::optional<ComputerAccessibilityValueWriteResult> valueWrite;
  std::optional<ComputerAccessibilityTextSelectionResult> selection;
  // The action's index, when it went through the foreground preparation of a press that opens a menu.
  std::optional<std::int64_t> menuPreparation;
  friend bool operator==(const MacOSComputerAccessibilityExecution&, const MacOSComputerAccessibilityExecution&) = default;
};

// The action's place in its batch and the window it acts on.
struct MacOSComputerAccessibilityActionContext {
  std::int64_t actionIndex = 0;
  std::int64_t performed = 0;  // actions completed before this one
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;  // the window's owner
  // Set by an element click that delivers its click as an accessibility press or pick.
  bool isElementClickAccessibilityRoute = false;
  std::stop_token cancellation;
};

struct MacOSComputerAccessibilityExecutorParts {
  platform::AccessibilityClient& client;
  const foundation::Clock& clock;
  AccessibilityOwnProcess own;
  const MacOSComputerWindowResolver& windowResolver;
  const MacOSComputerCanonicalElementResolver& elementResolver;
  const MacOSComputerPageScrollDirectionSource& pageScrollDirections;
  const MacOSComputerForegroundPreparing& foregroundPreparer;
  MacOSComputerAccessibilityCollaborators operations;
  MacOSComputerAccessibilityRevealExecutor revealExecutor;
};

class MacOSComputerAccessibilityExecutor {
 public:
  static constexpr std::chrono::seconds kActionBudget{10};

  explicit MacOSComputerAccessibilityExecutor(MacOSComputerAccessibilityExecutorParts parts) : parts_(std::move(parts)) {}

  std::expected<MacOSComputerAccessibilityExecution, ComputerAccessibilityFailure> execute(
      const ComputerAccessibilityAction& action, const MacOSComputerAccessibilityActionContext& context,
      bool allowsActivationPreparation = true) const;

 private:
  class Attempt;
  MacOSComputerAccessibilityExecutorParts parts_;
};

}  // namespace wayfern
