#include "app/agent_tools/web_research/images/macos_web_research_image_reader.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "app/agent_tools/web_research/images/image_frame_count.hpp"
#include "platform/image_codec/captured_image_decoding.hpp"
#include "platform/image_codec/gif_decoding.hpp"
#include "platform/image_codec/image_file_encoding.hpp"
#include "platform/image_codec/image_pixel_size.hpp"
#include "platform/image_codec/jpeg_orientation.hpp"
#include "platform/image_codec/stretched_drawing.hpp"

namespace wayfern {
namespace {

// 160 MB of RGBA: an 8,000 × 5,000 PNG still previews; larger JPEGs decode scaled down first.
constexpr std::uint64_t kMaximumDecodedPixels = 40'000'000;
constexpr int kPreviewJpegQuality = 90;
constexpr std::uint8_t kWhite = 255;

std::unexpected<WebResearchFailure> renderingFailed() {
  return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::renderingFailed));
}

// The preview's size: the displayed image with its longer side brought down to the bound.
std::pair<std::uint32_t, std::uint32_t> previewSize(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t longer = std::max(width, height);
  if (longer <= MacOSWebResearchImageReader::kMaximumPreviewSide) return {width, height};
  const double scale = static_cast<double>(MacOSWebResearchImageReader::kMaximumPreviewSide) / longer;
  const auto scaled = [scale](std::uint32_t side) {
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(side * scale)));
  };
  return {scaled(width), scaled(height)};
}

struct DecodedSource {
  ImagePixelSize size;  // as the file stores it, before any orientation
  std::int64_t frameCount = 0;
  CapturedImage firstImage;
};

std::optional<DecodedSource> decodedSource(std::span<const std::uint8_t> encoded) {
  if (isGifFile(encoded)) {
    auto gif = decodeGifWithin(encoded, kMaximumDecodedPixels);
    if (!gif) return std::nullopt;
    return DecodedSource{gif->screen, gif->frameCount, std::move(gif->firstFrame)};
  }
  const auto size = readImagePixelSize(encoded);
  if (!size) return std::nullopt;
  auto decoded = decodeCapturedImageWithin(encoded, {kMaximumDecodedPixels, MacOSWebResearchImageReader::kMaximumPreviewSide});
  if (!decoded) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  return DecodedSource{*size, imageFrameCount(text), std::move(*decoded)};
}

}  // namespace

std::expected<MacOSWebResearchImageReader::Preview, WebResearchFailure> MacOSWebResearchImageReader::preview(
    std::string_view bytes) {
  const std::span<const std::uint8_t> encoded(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  auto source = decodedSource(encoded);
  if (!source) return renderingFailed();
  const auto& size = source->size;
  const int orientation = jpegOrientation(encoded);
  const bool turned = orientation >= 5;
  const auto [width, height] = previewSize(turned ? size.height : size.width, turned ? size.width : size.height);
  const auto displayed = orientedAsDisplayed(std::move(source->firstImage), orientation);
  auto canvas = solidCanvas(width, height, kWhite);
  if (!canvas) return renderingFailed();
  drawStretched(*canvas, displayed, {0, 0, static_cast<double>(width), static_cast<double>(height)});
  const auto jpeg = encodeJpegFile(*canvas, kPreviewJpegQuality);
  if (!jpeg || jpeg->size() > kMaximumPreviewBytes) return renderingFailed();
  return Preview{size.width, size.height, source->frameCount, std::string(jpeg->begin(), jpeg->end())};
}

}  // namespace wayfern
