#pragma once
// Why one question over the turn-source socket came to nothing. It stays inside the client, which answers
// the browser call with one of its four unavailable reasons instead.
#include <cstdint>
#include <string>
#include <variant>

namespace browser_provider {

struct BrowserTurnSourceContextClientFailure {
  struct SocketOperationFailed {
    std::string operation;  // "socket", "setsockopt", "connect", "read", "write"
    std::int32_t code = 0;  // errno at that moment; 0 when the peer closed the stream
    friend bool operator==(const SocketOperationFailed&, const SocketOperationFailed&) = default;
  };
  struct AppPeerSignatureInvalid {
    std::int32_t status = 0;  // the code identity's refusal status
    friend bool operator==(const AppPeerSignatureInvalid&, const AppPeerSignatureInvalid&) = default;
  };
  enum class Plain {
    socketPathInvalid,              // empty, not UTF-8, or a file name no socket address holds
    socketIdentityInvalid,          // not a socket of this user with mode exactly 0600
    frameInvalid,                   // a length outside 1 to 16,384, or JSON that is no object
    responseInvalid,                // a message or a companion source object breaks a rule
    appPeerIdentityInvalid,         // no credentials, no positive process id, or another user
    appPeerHardenedRuntimeMissing,  // listed without the hardened flag, traced, or with a loader injection
  };
  std::variant<SocketOperationFailed, AppPeerSignatureInvalid, Plain> value;

  static BrowserTurnSourceContextClientFailure socketOperation(std::string operation, std::int32_t code) {
    return {SocketOperationFailed{std::move(operation), code}};
  }
  static BrowserTurnSourceContextClientFailure plain(Plain kind) { return {kind}; }
  friend bool operator==(const BrowserTurnSourceContextClientFailure&,
                         const BrowserTurnSourceContextClientFailure&) = default;
};

}  // namespace browser_provider
