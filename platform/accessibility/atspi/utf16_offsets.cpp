#include "platform/accessibility/atspi/utf16_offsets.hpp"

#include <algorithm>

namespace platform {

namespace {

// The length in bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Calls `each(utf16Units)` per code point, in order; stops when it answers false.
template <typename Each>
void forEachCodePoint(std::string_view utf8, Each each) {
  for (std::size_t index = 0; index < utf8.size();) {
    const auto length = utf8SequenceLength(static_cast<unsigned char>(utf8[index]));
    if (!each(length == 4 ? 2 : 1)) return;
    index += length;
  }
}

}  // namespace

std::int64_t utf16Length(std::string_view utf8) {
  std::int64_t units = 0;
  forEachCodePoint(utf8, [&](int width) {
    units += width;
    return true;
  });
  return units;
}

std::int64_t utf16OffsetOfCodePoint(std::string_view utf8, std::int64_t codePoints) {
  std::int64_t units = 0;
  std::int64_t seen = 0;
  forEachCodePoint(utf8, [&](int width) {
    if (seen >= codePoints) return false;
    ++seen;
    units += width;
    return true;
  });
  return units;
}

std::optional<std::int64_t> codePointOfUtf16Offset(std::string_view utf8, std::int64_t units) {
  if (units < 0) return std::nullopt;
  std::int64_t passed = 0;
  std::int64_t codePoints = 0;
  forEachCodePoint(utf8, [&](int width) {
    if (passed >= units) return false;
    passed += width;
    ++codePoints;
    return true;
  });
  if (passed != units) return std::nullopt;
  return codePoints;
}

std::size_t byteOffsetOfCodePoint(std::string_view utf8, std::int64_t codePoints) {
  std::size_t index = 0;
  for (std::int64_t seen = 0; seen < codePoints && index < utf8.size(); ++seen) {
    index += utf8SequenceLength(static_cast<unsigned char>(utf8[index]));
  }
  return std::min(index, utf8.size());
}

}  // namespace platform
