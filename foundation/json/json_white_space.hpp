#pragma once
// The white space JSON allows between tokens: space, tab, line feed and carriage return, nothing else.
#include <cstddef>
#include <string_view>

namespace foundation {

constexpr bool isJsonWhiteSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

// The first position from `position` on that holds no JSON white space; the text's size when only white space
// is left. A position past the end is given back as it is.
constexpr std::size_t skipJsonWhiteSpace(std::string_view text, std::size_t position) {
  while (position < text.size() && isJsonWhiteSpace(text[position])) ++position;
  return position;
}

}  // namespace foundation
