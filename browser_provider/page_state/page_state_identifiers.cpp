#include "browser_provider/page_state/page_state_identifiers.hpp"

#include "foundation/text/uuid.hpp"

namespace browser_provider {

std::string newPageStateIdentifier(std::string_view prefix) {
  std::string identifier(prefix);
  identifier += foundation::Uuid::random().lowercaseText();
  return identifier;
}

}  // namespace browser_provider
