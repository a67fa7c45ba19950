#pragma once
// Images bounded before they go to the vision model: at most 1,456 pixels on the longer side, a visual
// step's target padded with gray to whole 32-pixel blocks, and the text that tells the model both
// sizes and how its pixel coordinates are meant. Each helper answers nothing where the image cannot
// be read, measured, scaled or re-encoded; the executor names that failure for its operation.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image_codec/image_pixel_size.hpp"

namespace wayfern {

inline constexpr std::uint32_t kVisionImageMaximumSide = 1456;
inline constexpr std::uint32_t kVisionImageBlock = 32;

// The size the first image's header states; nothing when absent or zero.
std::optional<ImagePixelSize> imagePixelSize(std::span<const std::uint8_t> bytes);

// The bytes unchanged when neither side exceeds 1,456 pixels, else a PNG thumbnail whose longer side
// is 1,456.
std::optional<std::vector<std::uint8_t>> limitedImageData(std::span<const std::uint8_t> bytes);

// The bytes unchanged when both sides are multiples of 32, else a PNG of the image at the top-left of
// a gray canvas of the next multiples.
std::optional<std::vector<std::uint8_t>> blockPaddedImageData(std::span<const std::uint8_t> bytes);

// "Original image: W x H pixels; supplied image: w x h pixels. " and the coordinate conventions.
std::optional<std::string> coordinateContext(std::span<const std::uint8_t> original, std::span<const std::uint8_t> sent);

// "image/jpeg" for bytes that begin FF D8, "image/png" for any others, whatever they hold.
std::string_view visionMediaType(std::span<const std::uint8_t> bytes);

// `value` rounded up to a multiple of 32.
std::uint32_t roundedUpToVisionBlock(std::uint32_t value);

}  // namespace wayfern
