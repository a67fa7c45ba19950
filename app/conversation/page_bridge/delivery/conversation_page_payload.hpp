#pragma once
// ConversationPagePayload: one delivery's JSON as it goes to the page. Texts up to 196,608 bytes go
// whole in one call; larger ones are cut into frames of 147,456 raw bytes, each sent as standard
// padded base64 (196,608 characters for a full frame), so no call carries more payload text than a
// whole delivery may. A frame boundary can fall inside a multi-byte character: the page joins bytes
// before it decodes text.
#include <cstddef>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

struct ConversationPagePayload {
  static constexpr std::size_t kSingleCallByteLimit = 196'608;
  static constexpr std::size_t kFrameByteCount = 147'456;

  struct Whole {
    std::string json;
    friend bool operator==(const Whole&, const Whole&) = default;
  };
  struct Framed {
    std::vector<std::string> base64Frames;  // two or more
    friend bool operator==(const Framed&, const Framed&) = default;
  };
  std::variant<Whole, Framed> value;

  // Compact JSON, members sorted by name. A value that cannot be written (a non-finite number) fails.
  // Pure and thread-safe: the deliveries run it off the main thread.
  static std::expected<ConversationPagePayload, foundation::JsonWriteError> encode(const VadedJSONValue& json);
  // The JSON text cut as above; `json` is taken as UTF-8 bytes.
  static ConversationPagePayload fromText(std::string json);
};

}  // namespace wayfern
