#include "libs/lifecycle_protocol/lifecycle_texts.hpp"

#include <algorithm>

#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"

namespace lifecycle_protocol {

bool isReportableText(std::string_view text) {
  if (text.empty() || text.size() > kReportableTextLimit || !foundation::text::isValidUTF8(text)) return false;
  // Every byte of a multi-byte sequence is 0x80 or above, so the scalars below U+0080 are the bytes.
  return std::ranges::none_of(text, [](char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F;
  });
}

bool isCanonicalUUIDText(std::string_view text) {
  return text.size() == 36 && foundation::Uuid::parse(text).has_value();
}

bool isLowercaseHexText(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace lifecycle_protocol
