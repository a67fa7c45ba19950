#include "app/computer_use/keyboard_input/keyboard_text_units.hpp"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace wayfern {

std::vector<char16_t> MacOSComputerKeyboardTextSplit::utf16(std::string_view text) {
  std::vector<char16_t> units;
  units.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t offset = 0;
  while (offset < length) {
    UChar32 codePoint = 0;
    U8_NEXT_OR_FFFD(bytes, offset, length, codePoint);
    if (U16_LENGTH(codePoint) == 2) {
      units.push_back(static_cast<char16_t>(U16_LEAD(codePoint)));
      units.push_back(static_cast<char16_t>(U16_TRAIL(codePoint)));
    } else {
      units.push_back(static_cast<char16_t>(codePoint));
    }
  }
  return units;
}

std::vector<MacOSComputerKeyboardTextUnit> MacOSComputerKeyboardTextSplit::splitUnits(
    const std::vector<char16_t>& text, const MacOSComputerLayoutKeyLookup& layoutKey) {
  std::vector<MacOSComputerKeyboardTextUnit> units;
  std::vector<char16_t> pending;
  const auto close = [&] {
    if (pending.empty()) return;
    units.emplace_back(MacOSComputerKeyboardUnicodeUnit{std::move(pending)});
    pending.clear();
  };
  for (std::size_t index = 0; index < text.size();) {
    const char16_t unit = text[index];
    if (U16_IS_LEAD(unit) && index + 1 < text.size() && U16_IS_TRAIL(text[index + 1])) {
      if (pending.size() + 2 > kMaximumUnicodeChunk) close();
      pending.push_back(unit);
      pending.push_back(text[index + 1]);
      index += 2;
      continue;
    }
    if (auto physical = layoutKey(unit)) {
      close();
      units.emplace_back(std::move(*physical));
    } else {
      if (pending.size() >= kMaximumUnicodeChunk) close();
      pending.push_back(unit);
    }
    ++index;
  }
  close();
  return units;
}

}  // namespace wayfern
