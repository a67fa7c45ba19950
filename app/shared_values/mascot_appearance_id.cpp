#include "app/shared_values/mascot_appearance_id.hpp"

#include <algorithm>

#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

// Bytes that are not valid UTF-8 come back as U+FFFD, a symbol, and so are refused too.
bool isIdentifierScalar(char32_t scalar) {
  return scalar == U'_' || scalar == U'-' || foundation::text::isLetterMarkOrNumber(scalar);
}

}  // namespace

std::string_view rawValue(MascotAppearanceIDValidationFailure failure) {
  return foundation::caseName(failure);
}

std::expected<MascotAppearanceID, MascotAppearanceIDValidationFailure> MascotAppearanceID::make(std::string_view text) {
  if (text.empty()) return std::unexpected(MascotAppearanceIDValidationFailure::empty);
  if (text.size() > kMaximumUTF8Bytes) return std::unexpected(MascotAppearanceIDValidationFailure::tooLong);
  if (!std::ranges::all_of(foundation::text::scalars(text), isIdentifierScalar)) {
    return std::unexpected(MascotAppearanceIDValidationFailure::invalidCharacter);
  }
  return MascotAppearanceID(std::string(text));
}

foundation::Json toJSON(const MascotAppearanceID& id) { return foundation::Json(id.rawValue()); }

foundation::Decoded<MascotAppearanceID> fromJSON(const foundation::Json& json, foundation::JsonTag<MascotAppearanceID>) {
  FOUNDATION_TRY(text, foundation::decodeJSON<std::string>(json));
  auto id = MascotAppearanceID::make(text);
  if (!id) return std::unexpected(foundation::dataCorrupted("Invalid mascot appearance ID: " + std::string(rawValue(id.error()))));
  return *id;
}

}  // namespace wayfern
