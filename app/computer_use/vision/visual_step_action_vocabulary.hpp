#pragma once
// The vision model's proposed calls turned into actions the program can run: for captured windows,
// pointer or keyboard operations addressed to one window in its own points; for an image file, the
// call's arguments with the coordinates rescaled to the file's pixels. The operations use the
// operation format of the program's pointer and keyboard requests.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/computer_use/request_model/model_service/computer_vision_records.hpp"
#include "app/computer_use/vision/macos_computer_vision_atlas.hpp"
#include "app/computer_use/vision_codec/computer_vision_codec.hpp"

namespace wayfern {

// One function call of the model's answer.
using GatewayAction = ComputerVisionFunctionCall;

// Pointer calls go to the window under their pixel; typing and keys to `keyboardWindowID`.
std::expected<ComputerVisualStepAction, ComputerVisualStepFailure> windowAction(const GatewayAction& call,
                                                                                const MacOSComputerVisionAtlas& atlas,
                                                                                std::uint32_t keyboardWindowID);

// Coordinates must lie in the content area; they are rescaled to the given width and height.
std::expected<ComputerViewImageUnboundAction, ComputerVisualStepFailure> unboundImageAction(
    const GatewayAction& call, std::int64_t sourceIndex, const std::string& imagePath, std::int64_t width,
    std::int64_t height, std::int64_t contentWidth, std::int64_t contentHeight);

// One character unchanged; otherwise lowercased without "_", "-" and blanks, arrow names and "esc" short.
std::string normalizedKeyName(std::string_view key);
// "command", "control", "option", "shift" or "function"; nothing for any other name.
std::optional<std::string> normalizedModifierName(std::string_view name);

}  // namespace wayfern
