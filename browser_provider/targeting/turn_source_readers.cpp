#include "browser_provider/targeting/turn_source_readers.hpp"

#include "foundation/text/uuid.hpp"

namespace browser_provider {

std::optional<std::string> BrowserTurnSourceContextClient::unavailableReason() const {
  const bool hasSocket = socketPath && !socketPath->empty();
  const bool hasNonce = hostNonce && foundation::Uuid::parse(*hostNonce);
  if (hasSocket && hasNonce) return std::nullopt;
  return "contextTransportNotConfigured";
}

}  // namespace browser_provider
