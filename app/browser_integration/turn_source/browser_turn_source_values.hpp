#pragma once
// The turn-source service's value types: the endpoint a browser program is given, the companion source
// of a turn, the answer to "which window did this turn come from?" and the service's failures.
#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <variant>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct BrowserTurnSourceEndpoint {
  // Absolute path of `source.sock` inside the service's private directory.
  std::string socketPath;
  // Lower-case canonical UUID texts.
  std::string hostNonce;
  std::string runtimeGeneration;
  std::string bridgeSession;
  friend bool operator==(const BrowserTurnSourceEndpoint&, const BrowserTurnSourceEndpoint&) = default;
};

struct BrowserTurnSource {
  // The companion activation, lower-case canonical UUID text.
  std::string activationID;
  // The X client window of the companion's target window and the process that owns it.
  std::uint32_t windowID = 0;
  std::int32_t processID = 0;
  std::string applicationDisplayName;
  // The application's identity (desktop-file id, WM_CLASS or executable name), or the identifier the
  // distribution table maps it to.
  std::string bundleIdentifier;
  friend bool operator==(const BrowserTurnSource&, const BrowserTurnSource&) = default;
};

class BrowserTurnSourceResolution {
 public:
  static BrowserTurnSourceResolution available(BrowserTurnSource source) {
    return BrowserTurnSourceResolution(std::move(source));
  }
  // `reason` is a short lower camel case code.
  static BrowserTurnSourceResolution unavailable(std::string reason) {
    return BrowserTurnSourceResolution(std::move(reason));
  }
  const BrowserTurnSource* availableSource() const { return std::get_if<BrowserTurnSource>(&value_); }
  const std::string* unavailableReason() const { return std::get_if<std::string>(&value_); }
  friend bool operator==(const BrowserTurnSourceResolution&, const BrowserTurnSourceResolution&) = default;

 private:
  explicit BrowserTurnSourceResolution(std::variant<BrowserTurnSource, std::string> value)
      : value_(std::move(value)) {}
  std::variant<BrowserTurnSource, std::string> value_;
};

FOUNDATION_NAMED_ENUM(BrowserTurnSourceFailureCase, socketOperation, peerSignature, alreadyStarted,
                      invalidConfiguration, productRootIdentityInvalid, invalidFrame, invalidHandshake, invalidRequest,
                      invalidResolution, peerIdentity, peerHardenedRuntime, jsonInvalid)

// Cases in the order of the service's failure vocabulary; `jsonInvalid` is the JSON reader's or writer's
// failure (a payload that is no JSON text, a stored result that does not parse, a number that is not
// finite).
struct BrowserTurnSourceFailure {
  BrowserTurnSourceFailureCase kind = BrowserTurnSourceFailureCase::invalidFrame;
  // Of socketOperation: "configurePeer", "read", "write", "mkdtemp", "chmodDirectory", "socket",
  // "bindOrListen".
  std::string operation;
  // Of socketOperation: the call's errno, 0 when the peer closed.
  std::int32_t errorNumber = 0;
  // Of peerSignature: the status of the identity check that failed.
  std::int32_t status = 0;

  static BrowserTurnSourceFailure of(BrowserTurnSourceFailureCase kind) { return {kind, {}, 0, 0}; }
  static BrowserTurnSourceFailure socket(std::string operation, std::int32_t errorNumber) {
    return {BrowserTurnSourceFailureCase::socketOperation, std::move(operation), errorNumber, 0};
  }
  static BrowserTurnSourceFailure signature(std::int32_t status) {
    return {BrowserTurnSourceFailureCase::peerSignature, {}, 0, status};
  }
  // "socketOperation(bindOrListen, errno 98)", "peerSignature(-3008)", "alreadyStarted".
  std::string description() const;
  friend bool operator==(const BrowserTurnSourceFailure&, const BrowserTurnSourceFailure&) = default;
};

// The failure of a case without payload, as an operation returns it.
inline std::unexpected<BrowserTurnSourceFailure> turnSourceFailure(BrowserTurnSourceFailureCase kind) {
  return std::unexpected(BrowserTurnSourceFailure::of(kind));
}

}  // namespace wayfern
