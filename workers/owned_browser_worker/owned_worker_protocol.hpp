#pragma once
// The words of the owned-browser worker's protocol ("corvane-talvo-owned-worker-v1") that the session
// checks messages and bootstrap events against: the reasons of the protocol-error report, identifiers
// and closed key sets.
#include <initializer_list>
#include <string_view>

#include "foundation/json/json.hpp"

namespace workers {

inline constexpr std::string_view kOwnedWorkerProtocolVersion = "corvane-talvo-owned-worker-v1";

enum class OwnedWorkerProtocolReason {
  inputReadFailed,
  inputFrameLimit,
  unterminatedInputFrame,
  inputEndedWhileActive,
  inputFrameInvalid,
  inputKindUnknown,
  initializeInvalid,
  clockOriginInvalid,
  bootstrapInvalid,
  executeInvalid,
  hostResultInvalid,
  shutdownWhileActive,
  bootstrapEventInvalid,
  hostCallInvalid,
  outputInvalid,
  completionInvalid,
  bootstrapEventKindUnknown,
  bootstrapInvocationThrew,
  outputFrameInvalid,
};

// "input-read-failed", "input-frame-limit", ...
std::string_view reasonText(OwnedWorkerProtocolReason reason);

// {"error":{"code":"browserProgram.workerProtocolInvalid","decisionRequired":true,"evidence":{"reason":...}},
//  "kind":"protocolError"}
foundation::JsonObject protocolErrorReport(OwnedWorkerProtocolReason reason);
// Written when the JavaScript context cannot be made, exactly as it stands.
inline constexpr std::string_view kOwnedWorkerUnavailableReport =
    R"({"kind":"protocolError","error":{"code":"browserProgram.workerUnavailable","decisionRequired":true}})";

// A call id or request id: a text of 1 through 256 UTF-8 bytes without control (Cc) or format (Cf)
// characters; nothing otherwise.
const std::string* identifierIn(const foundation::JsonObject& message, std::string_view key);

// True when the object's member names are exactly `keys`, no more and no fewer.
bool hasExactKeys(const foundation::JsonObject& message, std::initializer_list<std::string_view> keys);

}  // namespace workers
