#include "app/companion/target_window/macos_companion_target_main_window_reader.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "app/companion/target_window/testing/target_window_world.hpp"

namespace wayfern {
namespace target_main_window_reader_test {

using namespace target_window_testing;
using Evidence = CompanionTargetMainWindowEvidence;
using Reason = CompanionTargetNotMainWindowReason;
using Failure = CompanionTargetMainWindowReadingFailure;
using Outcome = std::expected<Evidence, Failure>;
using platform::AccessibilityError;
using platform::AccessibilityValue;
using platform::SimulatedAccessibilityCall;
using Code = AccessibilityFailureCode::Case;

struct ReaderWorld : TargetWindowWorld {
  ReaderWorld() {
    desktop.setFrontmostApplication(kTarget.processID);
    accessibility.setAttribute(application, "AXMainWindow", AccessibilityValue::element(window));
  }
  Outcome read(WindowIdentity identity = kTarget) {
    MacOSCompanionTargetMainWindowReader reader(access());
    return run(reader.readMainWindow(identity));
  }
  // Another window of the target application, or of another one.
  platform::AccessibilityElement otherWindow(std::uint32_t windowID, std::int32_t processID) {
    desktop.addWindow({.windowID = windowID, .ownerProcessID = processID, .bounds = {0, 0, 400, 300}});
    if (processID != kTarget.processID) accessibility.addApplication(processID);
    return accessibility.addWindowElement(processID, windowID);
  }
};

TEST(MacOSCompanionTargetMainWindowReader, AnswersFromTheFrontmostApplicationAndItsMainWindowElement) {
  struct Case {
    const char* name;
    std::function<void(ReaderWorld&)> arrange;
    Outcome answer;
    // Whether the main window was asked of the accessibility element.
    bool asksAccessibility;
  };
  const auto mainWindowIs = [](std::function<AccessibilityValue(ReaderWorld&)> value) {
    return [value](ReaderWorld& w) { w.accessibility.setAttribute(w.application, "AXMainWindow", value(w)); };
  };
  const auto mainWindowFails = [](AccessibilityError code) {
    return [code](ReaderWorld& w) { w.accessibility.setAttributeError(w.application, "AXMainWindow", code); };
  };
  const Case cases[] = {
      {"the target is the main window", [](ReaderWorld&) {}, Evidence::main{}, true},
      {"another application frontmost", [](ReaderWorld& w) { w.desktop.setFrontmostApplication(5151); },
       Evidence::notMain{Reason::applicationNotFrontmost{5151}}, false},
      {"no application frontmost", [](ReaderWorld& w) { w.desktop.setFrontmostApplication(std::nullopt); },
       std::unexpected(Failure::frontmostApplicationUnavailable{}), false},
      {"no main window", mainWindowFails(AccessibilityError::noValue), Evidence::notMain{Reason::noMainWindow{}}, true},
      {"the main window cannot be read", mainWindowFails(AccessibilityError::cannotComplete),
       std::unexpected(Failure::mainWindowReadFailed{kTarget.processID, Code::cannotComplete}), true},
      {"the main window is no element", mainWindowIs([](ReaderWorld&) { return AccessibilityValue::string("x"); }),
       std::unexpected(Failure::mainWindowValueInvalid{kTarget.processID}), true},
      {"another window of the application is main",
       mainWindowIs([](ReaderWorld& w) { return AccessibilityValue::element(w.otherWindow(813, kTarget.processID)); }),
       Evidence::notMain{Reason::anotherMainWindow{{813, kTarget.processID}}}, true},
      {"the main window belongs to another process",
       mainWindowIs([](ReaderWorld& w) { return AccessibilityValue::element(w.otherWindow(900, 5151)); }),
       std::unexpected(Failure::mainWindowProcessMismatch{kTarget.processID, 5151}), true},
      {"the main window has number zero",
       mainWindowIs([](ReaderWorld& w) {
         auto element = w.accessibility.addElement(kTarget.processID, "AXWindow");
         w.accessibility.setWindowNumber(element, 0);
         return AccessibilityValue::element(element);
       }),
       std::unexpected(Failure::zeroMainWindowIdentifier{kTarget.processID}), true},
      {"the main window's number cannot be read",
       mainWindowIs([](ReaderWorld& w) { return AccessibilityValue::element(w.accessibility.addElement(kTarget.processID, "AXWindow")); }),
       std::unexpected(Failure::mainWindowIdentifierReadFailed{kTarget.processID, Code::illegalArgument}), true},
      {"not trusted", [](ReaderWorld& w) { w.accessibility.setTrusted(false); },
       std::unexpected(Failure::accessibility{AccessibilityObservationFailure::permissionDenied{}}), false},
      {"sandboxed",
       [](ReaderWorld& w) {
         w.accessibility.setSandboxProbe({platform::SandboxProbeStatus::made, 0, AccessibilityValue::boolean(true)});
       },
       std::unexpected(Failure::accessibility{AccessibilityObservationFailure::appSandboxEnabled{}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderWorld world;
    c.arrange(world);
    EXPECT_EQ(world.read(), c.answer);
    EXPECT_EQ(world.accessibility.attributeReadCount(world.application, "AXMainWindow") > 0, c.asksAccessibility);
  }
}

TEST(MacOSCompanionTargetMainWindowReader, ReadsThisApplicationsOwnMainWindowWithoutAccessibility) {
  constexpr WindowIdentity kOwnWindow{31, kOwnProcess};
  struct Case {
    const char* name;
    std::optional<std::int64_t> mainWindow;
    Outcome answer;
  };
  const Case cases[] = {
      {"the window is main", 31, Evidence::main{}},
      {"no main window", std::nullopt, Evidence::notMain{Reason::noMainWindow{}}},
      {"another window is main", 32, Evidence::notMain{Reason::anotherMainWindow{{32, kOwnProcess}}}},
      {"a number of zero", 0, std::unexpected(Failure::invalidLocalMainWindowNumber{0})},
      {"a number beyond 32 bits", 4294967296, std::unexpected(Failure::invalidLocalMainWindowNumber{4294967296})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderWorld world;
    world.desktop.setFrontmostApplication(kOwnProcess);
    world.local.mainWindow = c.mainWindow;
    EXPECT_EQ(world.read(kOwnWindow), c.answer);
    EXPECT_EQ(world.accessibility.callCount(SimulatedAccessibilityCall::copyAttributeValue), 0u);
  }
}

}  // namespace target_main_window_reader_test
}  // namespace wayfern
