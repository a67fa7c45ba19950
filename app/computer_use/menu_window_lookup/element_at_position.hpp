#pragma once
// MacOSComputerElementAtPosition: the element of an application shown at a screen point, from the frames
// its elements report. The application's tree is walked once, on the first question, within the
// reader's deadline (at most 4096 elements, depth 64). Children are visited whether or not their
// parent's frame holds the point: a popup lies outside the element it belongs to. An element whose
// frame leaves its parent's is shown above it (a popup), and so is everything below it; the answer is
// the deepest such raised element at the point, else the deepest element at the point (the later one
// of equal depth, as it is drawn over the earlier).
#include <optional>
#include <vector>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"

namespace wayfern {

class MacOSComputerElementAtPosition {
 public:
  static constexpr std::size_t kMaximumElements = 4096;
  static constexpr int kMaximumDepth = 64;

  MacOSComputerElementAtPosition(const MacOSComputerAccessibilityReader& reader, platform::AccessibilityElement application)
      : reader_(reader), application_(std::move(application)) {}

  // `noValue` when no element is at the point; the code of the application's own child read when
  // its tree cannot be read at all.
  platform::AccessibilityResult<platform::AccessibilityElement> elementAtPosition(const platform::DesktopPoint& point);

 private:
  struct Shown {
    platform::AccessibilityElement element;
    platform::DesktopRect frame;
    int depth = 0;
    bool raised = false;
  };
  platform::AccessibilityResult<void> walk();

  const MacOSComputerAccessibilityReader& reader_;
  platform::AccessibilityElement application_;
  std::optional<std::vector<Shown>> shown_;  // in pre-order, once walked
};

}  // namespace wayfern
