#pragma once
// MacOSWebResearchImageReader: an image's pixel size and frame count, and a bounded JPEG preview of its
// first frame as it displays (its orientation applied, transparency on white), for every format the
// platform's image decoder reads (PNG, animated PNG, JPEG in RGB, grey, CMYK or YCCK, GIF, WebP, TIFF,
// BMP, HEIC and AVIF), told by the bytes themselves. Stateless. The pixel count is bounded from the
// header before anything is decoded, and large JPEGs decode through the codec's DCT scaling, so a
// hostile header cannot make it allocate the full image.
//
// Decoding is CPU-heavy: call it on a worker pool (BlockingExecutor), never on a strand.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "app/agent_tools/web_research/records/web_research_failure.hpp"

namespace wayfern {

class MacOSWebResearchImageReader {
 public:
  static constexpr std::uint32_t kMaximumPreviewSide = 1600;
  static constexpr std::size_t kMaximumPreviewBytes = 8'388'608;

  struct Preview {
    std::int64_t width = 0;   // of the source's first image, not of the preview
    std::int64_t height = 0;
    std::int64_t frameCount = 0;
    std::string jpeg;  // longer side at most 1,600 pixels, at most 8,388,608 bytes
  };

  // Fails with `renderingFailed` and nothing else: bytes no codec reads, a missing or zero pixel size,
  // an image too large to decode, or a JPEG over 8,388,608 bytes.
  static std::expected<Preview, WebResearchFailure> preview(std::string_view bytes);
};

}  // namespace wayfern
