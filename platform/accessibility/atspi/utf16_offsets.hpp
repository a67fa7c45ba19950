#pragma once
// Text offsets in UTF-16 code units (the client's ranges) and in code points (AT-SPI's), over UTF-8
// text. A character outside the Basic Multilingual Plane is one code point and two code units.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

std::int64_t utf16Length(std::string_view utf8);
// The UTF-16 offset of the code point at `codePoints` (clamped to the text's end).
std::int64_t utf16OffsetOfCodePoint(std::string_view utf8, std::int64_t codePoints);
// The code point at UTF-16 offset `units`; nullopt past the end or inside a surrogate pair.
std::optional<std::int64_t> codePointOfUtf16Offset(std::string_view utf8, std::int64_t units);

// The byte offset of the code point at `codePoints` (clamped to the text's end).
std::size_t byteOffsetOfCodePoint(std::string_view utf8, std::int64_t codePoints);

}  // namespace platform
