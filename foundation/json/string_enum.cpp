#include "foundation/json/string_enum.hpp"

namespace foundation {

DecodingFailure unknownEnumerationText(std::string_view typeName, std::string_view text) {
  return dataCorrupted("Cannot initialize " + std::string(typeName) + " from invalid String value " + std::string(text));
}

}  // namespace foundation
