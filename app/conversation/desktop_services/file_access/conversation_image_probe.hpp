#pragma once
// What an image's header says: its media type and pixel size. Only the header is decoded, so a large
// image costs no more than a small one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wayfern {

struct ConversationImageProbe {
  std::string mimeType;  // begins with "image/"
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// Nothing when the bytes are not an image the decoder knows.
std::optional<ConversationImageProbe> probeConversationImage(std::string_view bytes);

}  // namespace wayfern
