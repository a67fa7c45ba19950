#pragma once
// MacOSComputerCapturePlan: which window a capture takes its image from. A window is captured by itself
// unless its accessibility facts name another window as its capture root (a sheet drawn inside its
// parent); then the image is the target's rectangle cut from the root's image. A sheet without a
// distinct root cannot be captured.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

#include "app/computer_use/input/windows/exact_window_record.hpp"
#include "app/computer_use/observation/related_windows/related_window_ax_facts.hpp"
#include "app/computer_use/request_model/computer_capture.hpp"
#include "platform/desktop/shareable_content.hpp"

namespace wayfern {

struct MacOSComputerCapturePlan {
  std::uint32_t captureWindowID = 0;
  platform::DesktopRect rootBounds;  // the capture root's frame (the target's own when it captures itself)
  platform::DesktopRect sourceRect;  // the target inside the root, in the root's points
  bool capturesItself = true;
  friend bool operator==(const MacOSComputerCapturePlan&, const MacOSComputerCapturePlan&) = default;
};

using CaptureRootRecordReader = std::function<std::expected<MacOSComputerExactWindowRecord, MacOSComputerExactWindowRecordFailure>(
    std::uint32_t windowID)>;

// The target inside the root, relative to the root's origin: both with positive finite sizes and the
// root containing the target; nothing otherwise.
std::optional<platform::DesktopRect> relativeCaptureRect(const platform::DesktopRect& target, const platform::DesktopRect& root);

// Fails `captureGeometryUnavailable` with the target's window number. Reads the root's record when
// there is one to read (blocking).
std::expected<MacOSComputerCapturePlan, ComputerCaptureFailure> macOSComputerCapturePlan(
    const MacOSComputerExactWindowRecord& record, const std::optional<MacOSComputerRelatedWindowAXFacts>& facts,
    const platform::ShareableWindow& target, const CaptureRootRecordReader& readRootRecord);

}  // namespace wayfern
