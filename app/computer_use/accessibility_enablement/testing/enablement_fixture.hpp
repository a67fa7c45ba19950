#pragma once
// EnablementFixture: an enablement service on the simulated desktop and accessibility layer, driven on
// the virtual clock, with real child processes as its targets (see TargetProcess), a preference domain
// in memory and the focus controller over the simulated desktop's window activation.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/computer_use/accessibility_enablement/accessibility_enablement.hpp"
#include "app/computer_use/accessibility_enablement/enablement_evidence.hpp"
#include "app/computer_use/accessibility_enablement/testing/enablement_driving.hpp"
#include "app/computer_use/accessibility_enablement/testing/recording_compatibility_preferences.hpp"
#include "app/computer_use/accessibility_enablement/testing/target_process.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern::testing {

inline ComputerToolCallScope enablementScope(int thread, const std::string& turn = "turn-1") {
  return ComputerToolCallScope::runtime(
      AgentRuntimeGeneration{*foundation::Uuid::parse("00000000-0000-0000-0000-000000000001")},
      *ThreadID::initValidatingAppServerValue("thread-" + std::to_string(thread)),
      *AgentTurnID::initValidatingAppServerValue(turn));
}

inline ComputerToolCallScopePredicate onlyScope(const ComputerToolCallScope& scope) {
  return [scope](const ComputerToolCallScope& candidate) { return candidate == scope; };
}

inline foundation::Json enablementEvidence(foundation::JsonObject members) { return foundation::Json(std::move(members)); }

class EnablementFixture : public ::testing::Test {
 protected:
  std::optional<foundation::Json> prepare(const platform::ProcessInstanceIdentity& process,
                                          const ComputerToolCallScope& scope, std::optional<std::uint32_t> windowID,
                                          std::stop_token cancellation = {}) {
    return driving_.runToEnd(enablement_.prepare(process, scope, windowID, std::move(cancellation)));
  }
  // The target's application element with the attribute the enablement will choose set to false.
  platform::AccessibilityElement addApplication(const TargetProcess& target,
                                                std::string_view attribute = accessibility_enablement_attribute::manualAccessibility) {
    const auto application = accessibility_.addApplication(target.processID());
    accessibility_.setAttribute(application, attribute, platform::AccessibilityValue::boolean(false), true);
    return application;
  }
  // A desktop window of the target and its accessibility element, the application's only window.
  platform::AccessibilityElement addWindow(const TargetProcess& target, const platform::AccessibilityElement& application,
                                           std::uint32_t windowID) {
    desktop_.addWindow({.windowID = windowID, .ownerProcessID = target.processID(), .bounds = {0, 0, 200, 100}});
    const auto window = accessibility_.addWindowElement(target.processID(), windowID);
    accessibility_.setAttribute(application, "AXWindows", platform::AccessibilityValue::elements({window}));
    return window;
  }
  // Lets `duration` of virtual time pass with the preparation's tasks running.
  void elapse(std::chrono::milliseconds duration) {
    const auto until = clock_.now() + duration;
    for (int steps = 0; steps < EnablementDriving::kStepLimit && clock_.now() < until; ++steps) {
      driving_.io.poll();
      if (driving_.clock.pendingSleeperCount() > 0) {
        clock_.advance(std::min<foundation::Clock::Duration>(driving_.step, until - clock_.now()));
      } else {
        clock_.advanceTo(until);
      }
      driving_.io.poll();
    }
  }
  std::size_t writes() const { return accessibility_.callCount(platform::SimulatedAccessibilityCall::setAttributeValue); }
  platform::AccessibilityValue valueOf(const platform::AccessibilityElement& element, std::string_view attribute) {
    return accessibility_.copyAttributeValue(element, attribute).value_or(platform::AccessibilityValue::string("unreadable"));
  }

  EnablementDriving driving_;
  foundation::VirtualClock& clock_ = driving_.clock;
  platform::SimulatedDesktop desktop_;
  platform::SimulatedAccessibility accessibility_{&clock_, &desktop_};
  foundation::BlockingExecutor blocking_{1};
  AccessibilityWebReadiness webReadiness_{accessibility_, desktop_, clock_, blocking_};
  // Each target's identity, as its desktop-file id or executable would give it.
  std::map<std::int32_t, std::string> bundleIdentifiers_;
  DesktopRunningApplications applications_{desktop_, [this](std::int32_t processID) -> std::optional<std::string> {
                                             const auto found = bundleIdentifiers_.find(processID);
                                             if (found == bundleIdentifiers_.end()) return std::nullopt;
                                             return found->second;
                                           }};
  RecordingCompatibilityPreferences preferences_{clock_};
  std::shared_ptr<MacOSComputerCompatibilityAssertion> assertion_ =
      std::make_shared<MacOSComputerCompatibilityAssertion>(preferences_, clock_);
  MacOSComputerWindowActivationFocusController focus_{desktop_, blocking_};
  AccessibilityEnablement enablement_{accessibility_, desktop_, webReadiness_, blocking_,
                                      {applications_, assertion_, focus_, desktop_, clock_}};
};

}  // namespace wayfern::testing
