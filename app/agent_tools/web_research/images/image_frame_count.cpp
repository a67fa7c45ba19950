#include "app/agent_tools/web_research/images/image_frame_count.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1A\n", 8);

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t index = 0; index < 4; ++index) value = (value << 8) | static_cast<unsigned char>(bytes[at + index]);
  return value;
}

}  // namespace

std::int64_t imageFrameCount(std::string_view bytes) {
  if (!bytes.starts_with(kPngSignature)) return 1;
  // The animation control chunk comes before the first image data chunk, if at all.
  for (std::size_t at = kPngSignature.size(); at + 8 <= bytes.size();) {
    const std::uint32_t length = bigEndian32(bytes, at);
    const auto type = bytes.substr(at + 4, 4);
    if (type == "IDAT" || type == "IEND") break;
    if (type == "acTL" && length >= 8 && at + 8 + 4 <= bytes.size()) {
      const std::uint32_t frames = bigEndian32(bytes, at + 8);
      return frames >= 1 ? frames : 1;
    }
    if (length > bytes.size() - at - 8) break;
    at += 8 + static_cast<std::size_t>(length) + 4;  // length, type, data, CRC
  }
  return 1;
}

}  // namespace wayfern
