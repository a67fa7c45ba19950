#pragma once
// What the window manager says of each window's frame, as a test sets it, for the classifiers' tests.
#include <cstdint>
#include <expected>
#include <map>
#include <utility>

#include "platform/desktop/window_manager_frames.hpp"

namespace wayfern::testing {

// Each window's frame as set; a window not set has a frame of its toolkit's drawing.
class SimulatedWindowManagerFrames final : public platform::WindowManagerFrames {
 public:
  using Reading = std::expected<platform::WindowManagerFrame, platform::WindowManagerFrameError>;
  void set(std::uint32_t windowID, Reading reading) { readings_.insert_or_assign(windowID, std::move(reading)); }
  Reading frameOfWindow(std::uint32_t windowID) override {
    ++reads;
    const auto found = readings_.find(windowID);
    return found == readings_.end() ? Reading(platform::WindowManagerFrame{}) : found->second;
  }
  int reads = 0;

 private:
  std::map<std::uint32_t, Reading> readings_;
};

}  // namespace wayfern::testing
