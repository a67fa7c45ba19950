#include "app/feedback_telemetry/feedback/redaction/json_string_fragment.hpp"

#include <algorithm>

#include "foundation/json/json_text.hpp"

namespace wayfern::redaction {

namespace {

// "\n", "\v", "\f", "\r", U+0085, U+2028 or U+2029 at the start of `text`.
bool beginsWithLineTerminator(std::string_view text) {
  return (!text.empty() && text.front() >= '\n' && text.front() <= '\r') || text.starts_with("\u0085") ||
         text.starts_with("\u2028") || text.starts_with("\u2029");
}

}  // namespace

std::optional<std::string_view> findJsonStringLiteral(std::string_view text, std::size_t position) {
  std::size_t start = text.find('"', position);
  while (start != std::string_view::npos) {
    std::size_t index = start + 1;
    for (;;) {
      const std::size_t quote = text.find('"', index);
      // No closing quote: a quote after `start` was escaped, so a literal starting there reads the rest
      // of the text the same way and finds none either.
      if (quote == std::string_view::npos) return std::nullopt;
      const std::size_t backslash = text.substr(0, quote).find('\\', index);
      if (backslash == std::string_view::npos) return text.substr(start, quote + 1 - start);
      index = backslash;
      if (beginsWithLineTerminator(text.substr(index + 1))) break;
      // The bytes after the first of an escaped character are neither quotes nor backslashes.
      index += 2;
    }
    // A backslash that escapes nothing: literals starting before it stop there as well.
    start = text.find('"', index + 1);
  }
  return std::nullopt;
}

std::optional<std::string_view> decodeJsonStringFragment(std::string_view literal, std::string& storage) {
  // A literal without escapes and control characters stands for its own bytes.
  if (literal.size() >= 2 && literal.front() == '"' && literal.back() == '"') {
    const std::string_view inner = literal.substr(1, literal.size() - 2);
    const bool plain = std::none_of(inner.begin(), inner.end(), [](char character) {
      return character == '"' || character == '\\' || static_cast<unsigned char>(character) < 0x20;
    });
    if (plain) return inner;
  }
  // A string encloses nothing: the smallest depth limit serves.
  foundation::JsonReadOptions options;
  options.maximumDepth = 1;
  auto decoded = foundation::readJson(literal, options);
  if (!decoded || !decoded->ifString()) return std::nullopt;
  storage = *decoded->ifString();
  return storage;
}

std::string encodeJsonStringFragment(std::string_view text) {
  // Only numbers can fail to encode.
  return foundation::writeJson(foundation::Json(text)).value();
}

}  // namespace wayfern::redaction
