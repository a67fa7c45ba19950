#pragma once
// Names one mascot appearance of the mascot catalog.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(MascotAppearanceIDValidationFailure, empty, tooLong, invalidCharacter);

std::string_view rawValue(MascotAppearanceIDValidationFailure failure);

class MascotAppearanceID : public foundation::CheckedID<MascotAppearanceID, std::string> {
 public:
  static constexpr std::size_t kMaximumUTF8Bytes = 128;

  // Not empty, at most 128 UTF-8 bytes, and only Unicode letters, marks and numbers (any script),
  // "_" and "-"; the first failing check is reported.
  static std::expected<MascotAppearanceID, MascotAppearanceIDValidationFailure> make(std::string_view text);

 private:
  using CheckedID::CheckedID;
};

// A plain string; reading applies `make` and fails with "Invalid mascot appearance ID: <case>".
foundation::Json toJSON(const MascotAppearanceID& id);
foundation::Decoded<MascotAppearanceID> fromJSON(const foundation::Json& json, foundation::JsonTag<MascotAppearanceID>);

}  // namespace wayfern
