#pragma once
// Why a command on the relay's control channel did not go through.
#include <string>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ResponsesRelayControlChannelFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
                               rejected,                // the relay refused it; `code` says why
                               unavailable,             // no ready child, or it went away before a byte was written
                               busy,                    // another exchange held the channel for 5 seconds
                               previousOutcomeUnknown,  // an earlier exchange of this child ended uncertain
                               sequenceExhausted,       // an id or epoch would pass the largest 64-bit value
                               encodingFailed,
                               messageTooLarge,  // the line would be 65,536 bytes or more
                               pipeFailed,
                               invalidAcknowledgement,
                               timedOut,
                               outcomeUnknown);  // the command may or may not have been applied

  Case kind = Case::unavailable;
  std::string code;  // rejected only

  static ResponsesRelayControlChannelFailure rejected(std::string code) { return {Case::rejected, std::move(code)}; }
  static ResponsesRelayControlChannelFailure of(Case kind) { return {kind, {}}; }

  // "rejected(credentialRotationPendingOrStale)", "timedOut".
  std::string describe() const;
  friend bool operator==(const ResponsesRelayControlChannelFailure&, const ResponsesRelayControlChannelFailure&) = default;
};

}  // namespace wayfern
