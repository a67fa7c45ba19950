#include "foundation/text/white_space.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

#include "foundation/text/utf8.hpp"

namespace foundation::text {
namespace {

// ICU's U8_PREV casts in the old style; the warning stays off inside this reader only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
// The scalar ending at `end`, not reading before `start`, or negative when the bytes there are ill-formed.
// ICU's 32-bit offsets only ever see a window of one sequence, so texts of any length are trimmed.
UChar32 scalarBefore(std::string_view text, std::size_t start, std::size_t end, std::size_t& length) {
  const std::size_t window = std::min(end - start, kLongestUTF8Sequence);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + end - window);
  auto step = static_cast<std::int32_t>(window);
  UChar32 scalar;
  U8_PREV(bytes, 0, step, scalar);
  length = window - static_cast<std::size_t>(step);
  return scalar;
}
#pragma GCC diagnostic pop

bool isWhiteSpaceScalar(UChar32 scalar) { return scalar >= 0 && u_isUWhiteSpace(scalar) != 0; }

// ASCII's white space (U+0009 to U+000D and U+0020), told without decoding.
bool isASCIIWhiteSpace(unsigned char byte) { return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20; }

}  // namespace

bool isWhiteSpace(char32_t scalar) { return isWhiteSpaceScalar(static_cast<UChar32>(scalar)); }

std::string_view trimmedWhiteSpace(std::string_view text) {
  std::size_t begin = 0;
  for (;;) {
    const DecodedScalar next = decodeScalar(text, begin);
    if (!next.wellFormed || !isWhiteSpace(next.scalar)) break;
    begin += next.length;
  }
  std::size_t length = 0;
  std::size_t end = text.size();
  while (end > begin && isWhiteSpaceScalar(scalarBefore(text, begin, end, length))) end -= length;
  return text.substr(begin, end - begin);
}

bool isBlank(std::string_view text) { return trimmedWhiteSpace(text).empty(); }

std::string collapsedWhiteSpace(std::string_view value) {
  std::string out;
  appendCollapsedWhiteSpace(out, value);
  return out;
}

void appendCollapsedWhiteSpace(std::string& out, std::string_view value) {
  const std::size_t start = out.size();
  bool pendingSpace = false;
  std::size_t position = 0;
  while (position < value.size()) {
    std::size_t length = 1;
    bool white = false;
    if (const auto byte = static_cast<unsigned char>(value[position]); byte < 0x80) {
      white = isASCIIWhiteSpace(byte);
    } else {
      const DecodedScalar next = decodeScalar(value, position);
      length = next.length;
      white = next.wellFormed && isWhiteSpace(next.scalar);
    }
    const std::string_view bytes = value.substr(position, length);
    position += length;
    if (white) {
      pendingSpace = out.size() > start;
      continue;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    out += bytes;
  }
}

}  // namespace foundation::text
