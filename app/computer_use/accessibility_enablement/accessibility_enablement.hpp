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
// A preparation of a call bound to a window also waits for the window's web content (web_area_readiness.hpp).
//
// prepare runs its accessibility calls (each bounded by a 0.2 s messaging time-out) on the blocking
// executor; releaseScopes and restoreAll make theirs on the calling thread, so they are called on
// blocking threads too, never on a strand or the main context. The attribute step, releases and
// restores are serialized among themselves. The termination handler runs on the main context and makes
// no accessibility call. Thread-safe; the service must outlive the preparations it runs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/accessibility_enablement/web_area_readiness.hpp"
#include "app/computer_use/native_service/computer_tool_call_scope.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/json/json.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/workspace_events.hpp"
#include "platform/process_instance_identity.hpp"

namespace wayfern {

using ComputerToolCallScopePredicate = std::function<bool(const ComputerToolCallScope&)>;

// The messaging time-out of every call the enablement makes on a target.
inline constexpr double kEnablementMessagingTimeoutSeconds = 0.2;

class AccessibilityEnablement {
 public:
  // All must outlive the service.
  AccessibilityEnablement(platform::AccessibilityClient& client, platform::WorkspaceEvents& workspace,
                          AccessibilityWebReadiness& webReadiness, foundation::BlockingExecutor& blocking);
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
  // Held for the whole of prepare, releaseScopes and restoreAll.
  std::mutex operations_;
  // Shared with the termination handler, which holds it weakly.
  std::shared_ptr<State> state_;
};

}  // namespace wayfern
