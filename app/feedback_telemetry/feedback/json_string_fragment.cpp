#include "app/feedback_telemetry/feedback/json_string_fragment.hpp"

#include "foundation/json/json_text.hpp"

namespace wayfern::redaction {

std::optional<std::string> decodeJsonStringFragment(std::string_view literal) {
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
