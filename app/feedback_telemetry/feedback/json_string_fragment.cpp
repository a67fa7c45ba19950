#include "app/feedback_telemetry/feedback/json_string_fragment.hpp"

#include <algorithm>

#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern::redaction {

std::optional<std::string> decodeJsonStringFragment(std::string_view literal) {
  // A literal without escapes and control characters stands for its own bytes when they are UTF-8.
  if (literal.size() >= 2 && literal.front() == '"' && literal.back() == '"') {
    const std::string_view inner = literal.substr(1, literal.size() - 2);
    const bool plain = std::none_of(inner.begin(), inner.end(), [](char character) {
      return character == '"' || character == '\\' || static_cast<unsigned char>(character) < 0x20;
    });
    if (plain && foundation::text::isValidUTF8(inner)) return std::string(inner);
  }
  // A string encloses nothing: the smallest depth limit serves.
  foundation::JsonReadOptions options;
  options.maximumDepth = 1;
  auto decoded = foundation::readJson(literal, options);
  if (!decoded || !decoded->ifString()) return std::nullopt;
  return *decoded->ifString();
}

std::string encodeJsonStringFragment(std::string_view text) {
  // Only numbers can fail to encode.
  return foundation::writeJson(foundation::Json(text)).value();
}

}  // namespace wayfern::redaction
