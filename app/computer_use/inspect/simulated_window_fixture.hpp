#pragma once
// A simulated target application showing one window at (100, 200), 800 x 600, whose tree a test fills,
// with the window resolver the tree reads use.
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"

namespace wayfern {

class SimulatedWindowFixture : public ReaderFixture {
 protected:
  static constexpr platform::DesktopRect kWindowFrame{100, 200, 800, 600};

  SimulatedWindowFixture() {
    window = element("AXWindow");
    accessibility.setWindowNumber(window, kWindow);
    accessibility.setAttribute(application, "AXWindows", Value::elements({window}));
    place(window, kWindowFrame);
  }

  void place(const Element& target, platform::DesktopRect frame) {
    accessibility.setAttribute(target, "AXPosition", Value::point({frame.x, frame.y}));
    accessibility.setAttribute(target, "AXSize", Value::size({frame.width, frame.height}));
  }
  void setChildren(const Element& parent, const std::vector<Element>& children) {
    accessibility.setAttribute(parent, "AXChildren", Value::elements(children));
  }
  // A pressable element with a title.
  Element titled(std::string_view role, const std::string& title, platform::DesktopRect frame = {110, 210, 50, 20}) {
    auto result = element(role);
    accessibility.setAttribute(result, "AXTitle", Value::string(title));
    accessibility.setActions(result, {"AXPress"});
    place(result, frame);
    return result;
  }

  MacOSComputerWindowResolver resolver{windowServer, accessibility, clock};
  Element window;
};

}  // namespace wayfern
