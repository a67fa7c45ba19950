#pragma once
// What both window classifiers work with. Each classifier is an actor with a strand of its own on
// `executor`; its accessibility calls, which block, run one after another on its `lane`; this
// application's own windows are read on `mainExecutor`.
#include <cstdint>
#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/own_windows.hpp"

namespace wayfern {

struct WindowClassificationDependencies {
  boost::asio::any_io_executor executor;
  boost::asio::any_io_executor mainExecutor;
  // Both outlive the classifier.
  platform::AccessibilityClient& accessibility;
  platform::OwnWindows& ownWindows;
  std::shared_ptr<AccessibilityCallLane> lane;
  // This application's process: its windows are classified through `ownWindows`.
  std::int32_t ownProcessID = 0;
};

}  // namespace wayfern
