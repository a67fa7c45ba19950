#pragma once
// A simulated application window on the virtual clock, owned by this test process (a real process, so
// its instance identity can be formed), with a button, a list of three rows and a text field.
#include <unistd.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "app/computer_use/accessibility_read/requested_path_reader.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {

struct SimulatedWindow {
  static constexpr std::uint32_t kWindow = 77;
  using Value = platform::AccessibilityValue;
  using Element = platform::AccessibilityElement;
  using Failure = ComputerInspectFailure;
  using ItemFailure = ComputerAccessibilityReadItemFailure;

  SimulatedWindow() {
    desktop.addWindow({.windowID = kWindow, .ownerProcessID = target, .bounds = {100, 50, 400, 300}});
    application = accessibility.addApplication(target);
    window = accessibility.addWindowElement(target, kWindow);
    accessibility.setAttribute(application, "AXWindows", Value::elements({window}));
    accessibility.setAttribute(window, "AXTitle", Value::string("Notes"));
    accessibility.setActions(window, {"AXRaise"});
    button = addChild(window, "AXButton", {110, 60, 80, 20});
    accessibility.setAttribute(button, "AXTitle", Value::string("OK"));
    list = addChild(window, "AXList", {110, 90, 200, 60});
    for (const auto* name : {"alpha", "beta", "gamma"}) {
      listRows.push_back(addChild(list, "AXCheckBox", {110, 90 + 20.0 * static_cast<double>(listRows.size()), 200, 20}));
      accessibility.setAttribute(listRows.back(), "AXTitle", Value::string(name));
    }
    field = addChild(window, "AXTextField", {110, 160, 200, 20});
    accessibility.setAttribute(field, "AXValue", Value::string(std::string(250, 'v')), true);
  }

  Element addChild(const Element& parent, std::string_view role, platform::DesktopRect frame) {
    auto child = accessibility.addElement(target, role);
    accessibility.setAttribute(child, "AXPosition", Value::point({frame.x, frame.y}));
    accessibility.setAttribute(child, "AXSize", Value::size({frame.width, frame.height}));
    accessibility.setAttribute(child, "AXWindow", Value::element(window));
    auto& children = childrenOf[parent];
    children.push_back(child);
    accessibility.setAttribute(parent, "AXChildren", Value::elements(children));
    return child;
  }

  static std::vector<ComputerAccessibilityElementID> ids(const std::vector<std::string>& texts) {
    std::vector<ComputerAccessibilityElementID> parsed;
    for (const auto& text : texts) parsed.push_back(*ComputerAccessibilityElementID::parse(text));
    return parsed;
  }

  InspectResult<MacOSComputerRequestedPathRead> read(const std::vector<std::string>& elementIDs,
                                                     std::optional<foundation::Clock::TimePoint> deadline = std::nullopt,
                                                     std::stop_token cancellation = {}) {
    return reader.read(kWindow, ids(elementIDs), deadline, cancellation);
  }

  // A live process other than this one (whose windows are never read): the test's parent.
  const std::int32_t target = static_cast<std::int32_t>(::getppid());
  foundation::VirtualClock clock;
  platform::SimulatedDesktop desktop{&clock};
  platform::SimulatedAccessibility accessibility{&clock, &desktop};
  MacOSComputerWindowResolver windowResolver{desktop, accessibility, clock};
  MacOSComputerRequestedPathReader reader{accessibility, clock, desktop, windowResolver};
  Element application, window, button, list, field;
  std::vector<Element> listRows;

  std::unordered_map<Element, std::vector<Element>> childrenOf;
};

}  // namespace wayfern
