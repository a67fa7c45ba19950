#include "app/shared_values/identifier_text.hpp"

#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

bool isIdentifierByte(unsigned char byte) {
  return (byte >= '-' && byte <= ':') ||  // "-", ".", "/", the digits and ":"
         (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '_';
}

}  // namespace

bool containsNonIdentifierByte(std::string_view text) {
  for (char byte : text) {
    if (!isIdentifierByte(static_cast<unsigned char>(byte))) return true;
  }
  return false;
}

std::vector<std::string> slugCharacters(std::string_view text) {
  std::vector<std::string> characters;
  for (char32_t scalar : foundation::text::scalars(text)) {
    characters.push_back(foundation::text::isLetterMarkOrNumber(scalar) ? foundation::text::utf8(scalar) : "-");
  }
  return characters;
}

}  // namespace wayfern
