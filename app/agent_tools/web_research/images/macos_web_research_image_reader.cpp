#include "app/agent_tools/web_research/images/macos_web_research_image_reader.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/image_codec/image_file_decoding.hpp"
#include "platform/image_codec/image_file_encoding.hpp"
#include "platform/image_codec/stretched_drawing.hpp"

namespace wayfern {
namespace {

// 160 MB of RGBA: an 8,000 × 5,000 image still previews; larger JPEGs decode scaled down first.
constexpr std::uint64_t kMaximumDecodedPixels = 40'000'000;
constexpr int kPreviewJpegQuality = 90;
constexpr std::uint8_t kWhite = 255;

std::unexpected<WebResearchFailure> renderingFailed() {
  return std::unexpected(WebResearchFailure::plain(WebResearchFailure::Case::renderingFailed));
}

// The preview's size: the displayed image with its longer side brought down to the bound.
std::pair<std::uint32_t, std::uint32_t> previewSize(ImagePixelSize displayed) {
  const auto [width, height] = displayed;
  const std::uint32_t longer = std::max(width, height);
  if (longer <= MacOSWebResearchImageReader::kMaximumPreviewSide) return {width, height};
  const double scale = static_cast<double>(MacOSWebResearchImageReader::kMaximumPreviewSide) / longer;
  const auto scaled = [scale](std::uint32_t side) {
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(side * scale)));
  };
  return {scaled(width), scaled(height)};
}

}  // namespace

std::expected<MacOSWebResearchImageReader::Preview, WebResearchFailure> MacOSWebResearchImageReader::preview(
    std::string_view bytes) {
  const std::span<const std::uint8_t> encoded(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const auto source = decodeImageFileWithin(encoded, {kMaximumDecodedPixels, kMaximumPreviewSide});
  if (!source) return renderingFailed();
  const auto [width, height] = previewSize(source->displayedSize);
  auto canvas = solidCanvas(width, height, kWhite);
  if (!canvas) return renderingFailed();
  drawStretched(*canvas, source->firstImage, {0, 0, static_cast<double>(width), static_cast<double>(height)});
  const auto jpeg = encodeJpegFile(*canvas, kPreviewJpegQuality);
  if (!jpeg || jpeg->size() > kMaximumPreviewBytes) return renderingFailed();
  return Preview{source->size.width, source->size.height, source->frameCount, std::string(jpeg->begin(), jpeg->end())};
}

}  // namespace wayfern
