#pragma once
// AccessibilityEnablement: before computer use works on a target application, switches the target's
// application-level accessibility attribute ("AXManualAccessibility" where the target lists it, else
// "AXEnhancedUserInterface") on when it is off and settable, records which tool-call scopes rely on
// the change, and writes it back to false when the last of them is released or at shut-down. What it
// found and did is reported as JSON evidence (enablement_evidence.hpp).
//
// One record per target process instance (process id and start time), so a target that quit and whose
// id was reused is never written to on the old one's behalf; a target that quits is forgotten without
// a write when the workspace reports a termination.
//
// Before that step, a few listed applications get the screen-reader compatibility assertion
// (compatibility_assertion.hpp), and one listed application in the background gets focus preparation:
// the attribute step runs while a focus lease on the target's own window is held (waiting up to a
// second for the target to become active), and the lease ends with it. A release ends a focus
// preparation in progress before its attribute step. A preparation of a call bound to a window also
// waits for the window's web content (web_area_readiness.hpp).
//
// prepare runs its accessibility calls (each bounded by a 0.2 s messaging time-out) on the blocking
// executor; releaseScopes and restoreAll make theirs on the calling thread, so they are called on
// blocking threads too, never on a strand or the main context. The attribute step, releases and
// restores are serialized among themselves. The termination handler runs on the main context and makes
// no accessibility call. Thread-safe; the service must outlive the preparations it runs.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/accessibility_enablement/compatibility_assertion.hpp"
#include "app/computer_use/accessibility_enablement/running_applications.hpp"
#include "app/computer_use/accessibility_enablement/web_area_readiness.hpp"
#include "app/computer_use/focus_control/synthetic_background_focus_controller.hpp"
#include "app/computer_use/call_scope/computer_tool_call_scope.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/json/json.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/window_list_queries.hpp"
#include "platform/desktop/workspace_events.hpp"
#include "platform/process_instance_identity.hpp"

namespace wayfern {

using ComputerToolCallScopePredicate = std::function<bool(const ComputerToolCallScope&)>;

// The messaging time-out of every call the enablement makes on a target.
inline constexpr double kEnablementMessagingTimeoutSeconds = 0.2;

// The per-application steps before the attribute step: the compatibility assertion (shared by every
// service of the process) and focus preparation with a focus controller of the service's own. The clock
// must also outlive the timed releases a service starts (each ends 100 ms after its assertion).
struct ApplicationCompatibilityServices {
  MacOSComputerRunningApplications& applications;
  std::shared_ptr<MacOSComputerCompatibilityAssertion> assertion;
  MacOSComputerSyntheticBackgroundFocusController& compatibilityFocus;
  platform::WindowListQueries& windows;
  foundation::Clock& clock;
};

class AccessibilityEnablement {
 public:
  static constexpr auto kFocusWait = std::chrono::seconds(1);
  static constexpr auto kFocusPoll = std::chrono::milliseconds(20);

  // All must outlive the service.
  AccessibilityEnablement(platform::AccessibilityClient& client, platform::WorkspaceEvents& workspace,
                          AccessibilityWebReadiness& webReadiness, foundation::BlockingExecutor& blocking,
                          ApplicationCompatibilityServices compatibility);
  // Restores nothing by itself (the owner calls restoreAll at shut-down); stops observing terminations.
  ~AccessibilityEnablement();
  AccessibilityEnablement(const AccessibilityEnablement&) = delete;
  AccessibilityEnablement& operator=(const AccessibilityEnablement&) = delete;

  // Prepares the target measured as `process` for a call of `scope`. Nothing (no evidence at all) when
  // `cancellation` is stopped, this process may not use accessibility, or the process id no longer
  // names that instance. Otherwise the evidence of the attribute step (a later preparation of the same
  // instance makes no accessibility call and hands back the first evidence without "changed"); when
  // the call is bound to a window (`windowID`) and the web-area wait was made, the preparation evidence
  // that joins both.
  boost::asio::awaitable<std::optional<foundation::Json>> prepare(platform::ProcessInstanceIdentity process,
                                                                  ComputerToolCallScope scope,
                                                                  std::optional<std::uint32_t> windowID,
                                                                  std::stop_token cancellation = {});

  // Drops the scopes `matching` accepts; a target left without scopes whose attribute this service
  // switched on gets false written back, if it is still the same instance and still reads true.
  void releaseScopes(const ComputerToolCallScopePredicate& matching);
  // Releases every scope (shut-down).
  void restoreAll();

  // Whether the service holds no target and observes no terminations.
  bool isIdle() const;

 private:
  struct State;
  struct AttributePreparation {
    // The target may be prepared at all.
    bool admitted = false;
    std::optional<foundation::Json> attributeMode;
    // An entry of the instance holds a change of our own: the web-area wait is forced.
    bool ownsChange = false;
  };

  struct Admission {
    bool admitted = false;
    std::int64_t generation = 0;
  };
  struct FocusNeed {
    bool needed = false;
    // The bounds of the call's window when the window server says the target owns it.
    std::optional<platform::DesktopRect> windowBounds;
  };
  struct FocusOutcome {
    foundation::Json focusPreparation;
    std::optional<foundation::Json> attributeMode;
  };

  Admission admit(const platform::ProcessInstanceIdentity& process, const std::stop_token& cancellation);
  MacOSComputerCompatibilityAssertion::Applied applyApplicationCompatibility(
      const platform::ProcessInstanceIdentity& process, const ComputerToolCallScope& scope,
      const std::stop_token& cancellation);
  FocusNeed focusNeed(const platform::ProcessInstanceIdentity& process, std::optional<std::uint32_t> windowID);
  bool needsFocusPreparation(const platform::ProcessInstanceIdentity& process);
  boost::asio::awaitable<FocusOutcome> prepareFocus(platform::ProcessInstanceIdentity process, std::uint32_t windowID,
                                                    platform::DesktopRect bounds, ComputerToolCallScope scope,
                                                    std::int64_t generation, std::stop_token cancellation);
  bool awaitsActivation(std::int32_t processID);
  AttributePreparation prepareAttribute(const platform::ProcessInstanceIdentity& process,
                                        const ComputerToolCallScope& scope, const std::stop_token& cancellation);
  std::optional<foundation::Json> enableAttribute(const platform::ProcessInstanceIdentity& process,
                                                  const ComputerToolCallScope& scope,
                                                  const std::stop_token& cancellation);
  void restoreAttribute(const platform::ProcessInstanceIdentity& process, std::string_view attribute);
  void releaseEntries(const ComputerToolCallScopePredicate& matching);
  void installTerminationObserverIfNeeded();
  void removeTerminationObserverIfIdle();

  platform::AccessibilityClient& client_;
  AccessibilityWebReadiness& webReadiness_;
  foundation::BlockingExecutor& blocking_;
  ApplicationCompatibilityServices compatibility_;
  // Marks the compatibility owners this service makes.
  const foundation::Uuid compatibilityControllerID_ = foundation::Uuid::random();
  // Grows with every release; a focus preparation that began before one skips its attribute step.
  std::atomic<std::int64_t> preparationGeneration_{0};
  // Held for the admission and the attribute step of prepare, and for the whole of releaseScopes and
  // restoreAll.
  std::mutex operations_;
  // Shared with the termination handler, which holds it weakly.
  std::shared_ptr<State> state_;
};

}  // namespace wayfern
