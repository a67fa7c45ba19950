#pragma once
// What each reader checks before it trusts a frame, in the order given; the first failure decides. Each
// reader parses the bytes once (an object or array at the top; a scalar, a syntax error or a repeated
// member name is a parse error), checks the member names, decodes the typed frame from the same value
// and then checks its values. Parse and typed-decoding errors pass through as they are (programs report
// them as "invalidOrFailed"); the other failures carry the codes named below.
#include <optional>
#include <string_view>
#include <variant>

#include "foundation/json/json.hpp"
#include "libs/lifecycle_protocol/lifecycle_failure.hpp"
#include "libs/lifecycle_protocol/lifecycle_frames.hpp"

namespace lifecycle_protocol {

Decoded<foundation::Json> parseLifecycleFrame(std::string_view bytes);

// The registration a process-guard helper speaks for, and the kind the step expects (none for the
// answer to "closed", which the helper sorts out itself). "schemaInvalid": no object, or a member beyond
// the four; "processFrameInvalid": a member missing, or another version, generation, id or kind.
struct ProcessFrameExpectation {
  std::string_view generation;
  std::string_view registrationId;
  std::optional<std::string_view> kind;
};
Decoded<ProcessFrame> readProcessFrame(std::string_view bytes, const ProcessFrameExpectation& expected);

// The service's answer to "register": a rejection when its `kind` is the text "rejected" (its member
// names among the seven, else "schemaInvalid"; its values, else "processFrameInvalid"), otherwise a
// `ProcessFrame` of kind "registered".
using RegistrationReply = std::variant<ProcessFrame, ProcessRegistrationRejection>;
Decoded<RegistrationReply> readRegistrationReply(std::string_view bytes, std::string_view generation,
                                                 std::string_view registrationId);

// A serving helper's reading of a delivering helper's request. Any failure closes the connection without
// an answer, so the codes only say which check failed.
Decoded<Request> readRequest(std::string_view bytes, std::string_view generation, std::string_view nonce);

// A serving helper's reading of its parent's answer, up to the correlation with a waiting event, which
// is the caller's ("parentAckCorrelationInvalid"). "schemaInvalid": no object or a member beyond the six;
// "parentAckInvalid": a malformed `error`, another kind, version or generation, an event id that is no
// UUID, or `ok` and `error` that disagree.
Decoded<Acknowledgement> readParentAcknowledgement(std::string_view bytes, std::string_view generation);

// A delivering helper's reading of the answer to its request; success means delivered. "schemaInvalid",
// "ackSchemaInvalid" (a malformed `error`), "ackCorrelationInvalid" (another kind, version, generation or
// event id); then the answer's own error code, or "deliveryFailed" for `ok` false without one.
Decoded<void> readDeliveryAcknowledgement(std::string_view bytes, std::string_view generation,
                                          std::string_view eventId);

// The application's readings of a process-guard helper's frames, under its rules: exactly the frame's
// member names, a `version` that is any JSON number equal to 1, the generation and nonce it started
// with, a registration id that is a UUID in either case (kept as received). "processFrameInvalid" for any
// violation; a syntax error passes through.
Decoded<ProcessRegistration> readProcessRegistration(std::string_view bytes, std::string_view generation,
                                                     std::string_view nonce);
Decoded<ProcessFrame> readClosedFrame(std::string_view bytes, std::string_view generation,
                                      std::string_view registrationId);

}  // namespace lifecycle_protocol
