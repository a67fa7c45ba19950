#pragma once
// Scopes, the served route, encoded images and captured windows for the view-image tests.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/image_encoding/captured_image_encoding.hpp"
#include "platform/image_codec/testing/decoded_image.hpp"
#include "app/computer_use/request_model/model_service/computer_visual_step_records.hpp"

namespace wayfern::testing {

inline ComputerVisualStepExecutionScope visualStepTurnScope(const std::string& turn) {
  return ComputerVisualStepExecutionScope{ComputerVisualStepExecutionScope::Runtime{
      AgentRuntimeGeneration{*foundation::Uuid::parse("00000000-0000-0000-0000-0000000000a1")},
      *ThreadID::initValidatingAppServerValue("thread-1"), *AgentTurnID::initValidatingAppServerValue(turn)}};
}

inline const ComputerVisionServiceSelection& servedVisionRoute() {
  static const ComputerVisionServiceSelection route{"corvane-responses:nlm-6-luna:2026-09-23.1"};
  return route;
}

// A patterned image of that size, encoded.
inline std::vector<std::uint8_t> visionTestImage(std::uint32_t width, std::uint32_t height,
                                                 ComputerCaptureImageFormat format = ComputerCaptureImageFormat::png) {
  return encodeCapturedImage(patternedImage(width, height, CapturedImagePixelLayout::bgrx), 0, format).value();
}

// A captured window at these global bounds; its image is of the bounds' size unless one is given.
inline ComputerCapturedWindow visionTestWindow(std::uint32_t windowID, ComputerQuartzGlobalBounds bounds,
                                               std::optional<std::uint32_t> pixelSide = std::nullopt) {
  ComputerCapturedWindow window;
  window.windowID = windowID;
  window.bounds = bounds;
  window.pngData = visionTestImage(pixelSide.value_or(static_cast<std::uint32_t>(bounds.width)),
                                   pixelSide.value_or(static_cast<std::uint32_t>(bounds.height)));
  return window;
}

}  // namespace wayfern::testing
