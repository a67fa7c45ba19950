#pragma once
// AXWindowStandardControlClassificationSource: which of the standard title-bar controls (close,
// minimize, zoom) a window has, or that it is no top-level accessibility window at all. Where the
// window manager draws the window's frame, the controls are the actions it allows there; where the
// toolkit draws its own frame, they are read from the window's accessibility element, in one request
// where the target offers one, and an element that names none of its title bar's buttons (GTK 3's
// header bar) has the actions the window manager allows on the window; this application's own windows
// are read from the toolkit. A window no window manager manages (override-redirect: a menu, a popover)
// is no top-level window. It never fails: a problem is the outcome `unavailable`. It keeps no state.
#include <array>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/windows/accessibility_source/elements/ax_window_element_locator.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "app/windows/window_classification/window_classification_dependencies.hpp"
#include "foundation/concurrency/actor.hpp"
#include "platform/desktop/window_manager_frames.hpp"

namespace wayfern {

class AXWindowStandardControlClassificationSource final : public WindowStandardControlClassificationSource,
                                                          private foundation::Actor {
 public:
  struct ControlDescriptor {
    WindowStandardControl control;
    std::string_view attribute;
    // What failures name.
    AccessibilityAttribute field;
  };
  // In the order they are asked for.
  static constexpr std::array<ControlDescriptor, 3> kControls = {{
      {WindowStandardControl::close, "AXCloseButton", AccessibilityAttribute::closeButton},
      {WindowStandardControl::minimize, "AXMinimizeButton", AccessibilityAttribute::minimizeButton},
      {WindowStandardControl::zoom, "AXZoomButton", AccessibilityAttribute::zoomButton},
  }};

  // `frames` outlives the classifier; it is read on the lane.
  AXWindowStandardControlClassificationSource(WindowClassificationDependencies dependencies,
                                              platform::WindowManagerFrames& frames);

  boost::asio::awaitable<WindowStandardControlClassification> classify(WindowIdentity identity) override;

 private:
  boost::asio::awaitable<WindowStandardControlClassification> classifyOnStrand(WindowIdentity identity);
  // On the lane.
  static WindowStandardControlClassificationOutcome classifyElement(platform::AccessibilityClient& client,
                                                                    const AXWindowElementLocator& locator,
                                                                    WindowIdentity identity);

  WindowClassificationDependencies dependencies_;
  platform::WindowManagerFrames& frames_;
};

}  // namespace wayfern
