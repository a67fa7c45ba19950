#include "app/conversation/page_bridge/delivery/conversation_page_payload.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "foundation/text/base64.hpp"

namespace wayfern {

std::expected<ConversationPagePayload, foundation::JsonWriteError> ConversationPagePayload::encode(
    const VadedJSONValue& json) {
  auto text = foundation::writeJson(json);
  if (!text) return std::unexpected(text.error());
  return fromText(std::move(*text));
}

ConversationPagePayload ConversationPagePayload::fromText(std::string json) {
  if (json.size() <= kSingleCallByteLimit) return ConversationPagePayload{Whole{std::move(json)}};
  Framed framed;
  framed.base64Frames.reserve((json.size() + kFrameByteCount - 1) / kFrameByteCount);
  const std::string_view bytes(json);
  for (std::size_t offset = 0; offset < bytes.size(); offset += kFrameByteCount) {
    framed.base64Frames.push_back(
        foundation::base64Encode(bytes.substr(offset, std::min(kFrameByteCount, bytes.size() - offset))));
  }
  return ConversationPagePayload{std::move(framed)};
}

}  // namespace wayfern
