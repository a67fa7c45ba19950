#pragma once
// The two ways the provider learns which Chrome window a turn came from: the application's turn-source
// socket, or (development builds) window-context bindings kept in a directory. The entry picks one from
// the environment; the browser service asks it.
#include <optional>
#include <string>
#include <variant>

namespace browser_provider {

// Asks the application over its turn-source socket, proving itself with the host nonce.
struct BrowserTurnSourceContextClient {
  std::optional<std::string> socketPath;
  std::optional<std::string> hostNonce;

  // "contextTransportNotConfigured" when there is no socket to ask (no or an empty path, or no nonce
  // that reads as a UUID); nothing when the client can ask.
  std::optional<std::string> unavailableReason() const;
  bool operator==(const BrowserTurnSourceContextClient&) const = default;
};

// Reads the bindings made by the development window-context command from `directory`.
struct BrowserDevelopmentWindowContextReader {
  std::string directory;
  bool operator==(const BrowserDevelopmentWindowContextReader&) const = default;
};

using BrowserTurnSourceContextReader = std::variant<BrowserTurnSourceContextClient, BrowserDevelopmentWindowContextReader>;

}  // namespace browser_provider
