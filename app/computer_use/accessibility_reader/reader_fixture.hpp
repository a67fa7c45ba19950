#pragma once
// A simulated target application on the virtual clock and readers of one of its windows, in the plain
// mode or within an observation.
#include <gtest/gtest.h>

#include <memory>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/accessibility/testing/accessibility_printing.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {

inline void PrintTo(const ComputerInspectFailure& failure, std::ostream* out) {
  *out << foundation::writeJson(failure.jsonValue()).value_or("?");
}

class ReaderFixture : public ::testing::Test {
 protected:
  static constexpr std::int32_t kTarget = 4242;
  static constexpr std::uint32_t kWindow = 77;
  using Call = platform::SimulatedAccessibilityCall;
  using Value = platform::AccessibilityValue;
  using Error = platform::AccessibilityError;
  using Element = platform::AccessibilityElement;
  using Failure = ComputerInspectFailure;
  using Attribute = ComputerAccessibilityAttribute;

  // A test whose reads check the owner process (the requested path reader) names a live one.
  explicit ReaderFixture(std::int32_t targetProcessID = kTarget) : targetProcess(targetProcessID) {
    application = accessibility.addApplication(targetProcess);
    windowServer.addWindow({.windowID = kWindow, .ownerProcessID = targetProcess, .bounds = {0, 0, 800, 600}});
  }

  MacOSComputerAccessibilityReader plainReader(std::chrono::nanoseconds budget = std::chrono::seconds(10)) {
    MacOSComputerAccessibilityReader reader;
    reader.client = &accessibility;
    reader.clock = &clock;
    reader.windowID = kWindow;
    reader.deadline = clock.now() + budget;
    return reader;
  }
  MacOSComputerAccessibilityReader observingReader(std::chrono::nanoseconds budget = std::chrono::seconds(10)) {
    auto reader = plainReader(budget);
    diagnostics = std::make_shared<MacOSComputerAXObservationDiagnostics>(accessibility, clock, reader.deadline);
    reader.observationDiagnostics = diagnostics;
    return reader;
  }
  Element element(std::string_view role) { return accessibility.addElement(targetProcess, role); }
  // The target announces a change of its tree.
  void announceChange() { accessibility.postNotification(application, "AXValueChanged"); }

  static Failure readFailed(Attribute attribute, AccessibilityFailureCode code) {
    Failure failure(Failure::Case::accessibilityReadFailed, kWindow);
    failure.attribute = attribute;
    failure.code = code;
    return failure;
  }
  static Failure valueInvalid(Attribute attribute) {
    Failure failure(Failure::Case::accessibilityValueInvalid, kWindow);
    failure.attribute = attribute;
    return failure;
  }

  const std::int32_t targetProcess;
  foundation::VirtualClock clock;
  platform::SimulatedAccessibility accessibility{&clock};
  // The window server's record of the target's window.
  platform::SimulatedDesktop windowServer{&clock};
  Element application;
  std::shared_ptr<MacOSComputerAXObservationDiagnostics> diagnostics;
};

}  // namespace wayfern
