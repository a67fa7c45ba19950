// Arbitrary bytes through the web research image reader (PNG, JPEG with its ink spaces, GIF, WebP, TIFF,
// BMP and HEIF decoding, EXIF and TIFF orientation, the preview drawn and written as JPEG). Any input
// must give a preview or `renderingFailed`, never a crash, a hang or an allocation past the decoding
// bound; a preview must be a JPEG within its limits with a size and at least one frame.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/agent_tools/web_research/images/macos_web_research_image_reader.hpp"

namespace {

[[noreturn]] void violated(const char* property) {
  std::fprintf(stderr, "%s\n", property);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using wayfern::MacOSWebResearchImageReader;
  const auto preview = MacOSWebResearchImageReader::preview(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!preview) {
    if (preview.error().kind() != wayfern::WebResearchFailure::Case::renderingFailed) violated("a failure other than renderingFailed");
    return 0;
  }
  if (preview->width < 1 || preview->height < 1 || preview->frameCount < 1) violated("a preview without size or frames");
  if (!preview->jpeg.starts_with("\xFF\xD8") || preview->jpeg.size() > MacOSWebResearchImageReader::kMaximumPreviewBytes) {
    violated("a preview that is no JPEG within its limit");
  }
  return 0;
}
