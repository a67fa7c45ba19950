#pragma once
// This application's own windows for the target-window tests: frames the test sets, a screen rule
// that keeps a frame inside one screen rectangle, and what was asked of them.
#include <algorithm>
#include <map>

#include "app/companion/target_window/companion_local_target_windows.hpp"

namespace wayfern::target_window_testing {

class FixedLocalTargetWindows final : public CompanionLocalTargetWindows {
 public:
  std::optional<AppKitGlobalRect> frameOfWindow(std::uint32_t windowID) override {
    const auto found = frames.find(windowID);
    if (found == frames.end()) return std::nullopt;
    return found->second;
  }
  void setFrameOrigin(std::uint32_t windowID, AppKitGlobalPoint origin) override {
    ++writes;
    frames[windowID].rawValue.x = origin.rawValue.x;
    frames[windowID].rawValue.y = origin.rawValue.y;
  }
  void setFrame(std::uint32_t windowID, AppKitGlobalRect frame) override {
    ++writes;
    frames[windowID] = frame;
  }
  AppKitGlobalRect constrainFrameToScreen(std::uint32_t, AppKitGlobalRect frame) override {
    GeometryRect& r = frame.rawValue;
    r.x = std::clamp(r.x, screen.x, screen.x + screen.width - r.width);
    r.y = std::clamp(r.y, screen.y, screen.y + screen.height - r.height);
    return frame;
  }
  bool isActiveMainWindow(std::uint32_t windowID) override { return active && mainWindow == windowID; }
  std::optional<std::int64_t> mainWindowNumber() override { return mainWindow; }
  void activateAndBringToFront(std::uint32_t windowID) override {
    ++activations;
    if (becomesMainOnActivation && frames.contains(windowID)) {
      active = true;
      mainWindow = windowID;
    }
  }

  std::map<std::uint32_t, AppKitGlobalRect> frames;
  GeometryRect screen{0, 0, 1920, 1080};
  std::optional<std::int64_t> mainWindow;
  bool active = false;
  bool becomesMainOnActivation = true;
  int writes = 0;
  int activations = 0;
};

}  // namespace wayfern::target_window_testing
