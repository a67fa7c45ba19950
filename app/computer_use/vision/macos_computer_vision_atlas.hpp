#pragma once
// The captured windows of one visual-step target laid into one picture at their true relative places
// on the desktop, scaled so that its longer content side is about 1,456 pixels at most, with where each
// window lies, so that a pixel the model names maps back to the window under it and a point in it.
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "app/computer_use/request_model/computer_capture.hpp"
#include "app/computer_use/request_model/model_service/computer_vision_records.hpp"

namespace wayfern {

struct MacOSComputerVisionAtlas {
  struct Mapping {
    std::uint32_t windowID = 0;
    ComputerQuartzGlobalBounds bounds;
    friend bool operator==(const Mapping&, const Mapping&) = default;
  };
  struct WindowPoint {
    std::uint32_t windowID = 0;
    double x = 0;  // points from the window's top-left corner
    double y = 0;
    friend bool operator==(const WindowPoint&, const WindowPoint&) = default;
  };

  std::vector<std::uint8_t> pngData;
  std::int64_t imageWidth = 0;     // multiples of 32
  std::int64_t imageHeight = 0;
  std::int64_t contentWidth = 0;   // the top-left area that shows the desktop surface
  std::int64_t contentHeight = 0;
  ComputerQuartzGlobalBounds surfaceBounds;  // the union of the windows' bounds
  std::vector<Mapping> mappings;   // in the order of the windows given

  // The target window first. Later windows are drawn over earlier ones.
  static std::expected<MacOSComputerVisionAtlas, ComputerVisualStepFailure> init(
      const std::vector<ComputerCapturedWindow>& windows);

  // The topmost window under the pixel's top-left corner; nothing in the padding or a gap.
  std::optional<WindowPoint> windowPoint(std::int64_t pixelX, std::int64_t pixelY) const;

  friend bool operator==(const MacOSComputerVisionAtlas&, const MacOSComputerVisionAtlas&) = default;
};

}  // namespace wayfern
