#pragma once
// A JSON string literal read or written on its own, as a top-level fragment.
#include <optional>
#include <string>
#include <string_view>

namespace wayfern::redaction {

// The string the literal stands for; nothing when `literal` is not exactly one JSON string.
std::optional<std::string> decodeJsonStringFragment(std::string_view literal);
// Standard escaping; "/" and non-ASCII characters are written as themselves.
std::string encodeJsonStringFragment(std::string_view text);

}  // namespace wayfern::redaction
