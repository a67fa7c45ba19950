#include "browser_provider/values/identifier/bounded_identifier.hpp"

namespace browser_provider {

bool isBoundedIdentifier(std::string_view text) {
  return !text.empty() && text.size() <= kBoundedIdentifierBytes && text.find('\0') == std::string_view::npos;
}

const std::string* boundedIdentifierText(const foundation::Json& value) {
  const std::string* text = value.ifString();
  return text != nullptr && isBoundedIdentifier(*text) ? text : nullptr;
}

}  // namespace browser_provider
