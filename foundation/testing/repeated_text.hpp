#pragma once
// A text made of one piece written again and again, for tests of length limits.
#include <cstddef>
#include <string>
#include <string_view>

namespace foundation::testing {

inline std::string repeatedPiece(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t index = 0; index < count; ++index) text += piece;
  return text;
}

}  // namespace foundation::testing
