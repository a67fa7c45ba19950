#pragma once
// What Page.captureScreenshot answers, checked before it is kept: exactly one "data" string that is the
// canonical standard base64 of a PNG whose header names its size. The decoded length is known from the
// text's length alone, so a capture over the budget is refused before anything is decoded; of the image
// only the signature and the IHDR header are read.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// The most bytes one capture may decode to.
inline constexpr std::uint64_t kScreenshotCaptureBytesMaximum = 16'777'216;

struct BrowserPageScreenshot {
  std::vector<std::uint8_t> data;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

struct BrowserPagePNGDimensions {
  std::int64_t width = 0;
  std::int64_t height = 0;
  friend bool operator==(const BrowserPagePNGDimensions&, const BrowserPagePNGDimensions&) = default;
};

// The decoded length the text's shape promises: a non-empty multiple of four characters of the standard
// alphabet with at most two "=" at its end. Failures are pageScreenshotInvalid.
std::expected<std::uint64_t, BrowserProgramFailure> checkCanonicalBase64Shape(std::string_view text);

// The big-endian number at `offset`; none when the four bytes are not all inside.
std::optional<std::uint32_t> readBigEndianUInt32(std::span<const std::uint8_t> bytes, std::int64_t offset);

// Width and height from the PNG signature and a first IHDR chunk; both non-zero.
std::expected<BrowserPagePNGDimensions, BrowserProgramFailure> readPNGDimensions(std::span<const std::uint8_t> bytes);

// The capture answer ({"data": base64}) as PNG bytes and their size.
std::expected<BrowserPageScreenshot, BrowserProgramFailure> decodeScreenshotCapture(
    const BrowserProgramJSONValue& response);

}  // namespace browser_provider
