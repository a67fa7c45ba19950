#include "app/browser_integration/turn_source/browser_turn_source_values.hpp"

#include <fmt/format.h>

namespace wayfern {

std::string BrowserTurnSourceFailure::description() const {
  switch (kind) {
    case BrowserTurnSourceFailureCase::socketOperation:
      return fmt::format("socketOperation({}, errno {})", operation, errorNumber);
    case BrowserTurnSourceFailureCase::peerSignature:
      return fmt::format("peerSignature({})", status);
    default:
      return std::string(foundation::caseName(kind));
  }
}

}  // namespace wayfern
