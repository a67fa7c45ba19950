#pragma once
// A JSON string literal found in a text, read or written on its own as a top-level fragment.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wayfern::redaction {

// The first literal that starts at or after `position` in valid UTF-8, as the pattern "(?:\\.|[^"\\])*"
// finds it (a backslash escapes any character but a line terminator). Nothing when there is none.
std::optional<std::string_view> findJsonStringLiteral(std::string_view text, std::size_t position);

// The string `literal` (valid UTF-8) stands for: a view of its own bytes when it holds no escape, else
// the decoded string in `storage`. Nothing when `literal` is not exactly one JSON string.
std::optional<std::string_view> decodeJsonStringFragment(std::string_view literal, std::string& storage);
// Standard escaping; "/" and non-ASCII characters are written as themselves.
std::string encodeJsonStringFragment(std::string_view text);

}  // namespace wayfern::redaction
