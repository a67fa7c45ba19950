#pragma once
// Every frame of the browser lifecycle helper's two protocols, and the session registry's descriptor,
// with their JSON forms. The Stop-hook relay: `Ready` once, then per event a `Request` (delivering helper to
// serving helper), a `StopFrame` (serving helper to its parent) and an `Acknowledgement` back each way. The
// process lifecycle: `ProcessRegistration`, then `ProcessFrame` "registered" or a
// `ProcessRegistrationRejection`, at most one "shutdown", "closed" and the final "ack".
//
// Encoding writes every member, an absent optional left out; decoding is the typed step of each reader
// (frame_reading.hpp), so a member missing or of another JSON type fails there. `version` is an integer.
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/json/json_coding.hpp"

namespace lifecycle_protocol {

inline constexpr std::int64_t kProtocolVersion = 1;

struct Ready {
  std::string kind = "ready";
  std::int64_t version = kProtocolVersion;
  std::string generation;
  friend bool operator==(const Ready&, const Ready&) = default;
};

// One Stop-hook event, carried inside a `Request` and a `StopFrame` ("hook_event_name", "session_id",
// "turn_id" on the wire).
struct Event {
  std::string hookEventName = "Stop";
  std::string sessionId;
  std::string turnId;
  friend bool operator==(const Event&, const Event&) = default;
};

// A delivering helper's one frame on its connection; it has no kind.
struct Request {
  std::int64_t version = kProtocolVersion;
  std::string generation;
  std::string nonce;
  std::string eventId;
  Event event;
  friend bool operator==(const Request&, const Request&) = default;
};

struct StopFrame {
  std::string kind = "stop";
  std::int64_t version = kProtocolVersion;
  std::string generation;
  std::string eventId;
  Event event;
  friend bool operator==(const StopFrame&, const StopFrame&) = default;
};

struct ErrorBody {
  std::string code;
  friend bool operator==(const ErrorBody&, const ErrorBody&) = default;
};

// The answer to a `StopFrame` (parent to serving helper) and to a `Request` (serving to delivering
// helper); `error` is present exactly when `ok` is false.
struct Acknowledgement {
  std::string kind = "ack";
  std::int64_t version = kProtocolVersion;
  std::string generation;
  std::string eventId;
  bool ok = false;
  std::optional<ErrorBody> error;
  friend bool operator==(const Acknowledgement&, const Acknowledgement&) = default;
};

struct ProcessRegistration {
  std::int64_t version = kProtocolVersion;
  std::string kind = "register";
  std::string generation;
  std::string nonce;
  std::string registrationId;
  friend bool operator==(const ProcessRegistration&, const ProcessRegistration&) = default;
};

// "registered", "shutdown", "closed" or "ack".
struct ProcessFrame {
  std::int64_t version = kProtocolVersion;
  std::string kind;
  std::string generation;
  std::string registrationId;
  friend bool operator==(const ProcessFrame&, const ProcessFrame&) = default;
};

// The service's refusal when it cannot watch the processes ("errno" on the wire).
struct ProcessRegistrationRejection {
  std::int64_t version = kProtocolVersion;
  std::string kind = "rejected";
  std::string generation;
  std::string registrationId;
  std::string code = "registrationResourceUnavailable";
  std::string operation;  // "kqueue", "closeOnExec" or "registerProcessExit"
  std::int32_t errorNumber = 0;
  friend bool operator==(const ProcessRegistrationRejection&, const ProcessRegistrationRejection&) = default;
};

// The session registry's record of a serving helper: a file, decoded under the frames' conventions.
struct Descriptor {
  std::int64_t version = kProtocolVersion;
  std::string generation;
  std::string sessionId;
  std::string socketPath;
  friend bool operator==(const Descriptor&, const Descriptor&) = default;
};

foundation::Json toJSON(const Ready& frame);
foundation::Decoded<Ready> fromJSON(const foundation::Json& json, foundation::JsonTag<Ready>);
foundation::Json toJSON(const Event& event);
foundation::Decoded<Event> fromJSON(const foundation::Json& json, foundation::JsonTag<Event>);
foundation::Json toJSON(const Request& frame);
foundation::Decoded<Request> fromJSON(const foundation::Json& json, foundation::JsonTag<Request>);
foundation::Json toJSON(const StopFrame& frame);
foundation::Decoded<StopFrame> fromJSON(const foundation::Json& json, foundation::JsonTag<StopFrame>);
foundation::Json toJSON(const ErrorBody& body);
foundation::Decoded<ErrorBody> fromJSON(const foundation::Json& json, foundation::JsonTag<ErrorBody>);
foundation::Json toJSON(const Acknowledgement& frame);
foundation::Decoded<Acknowledgement> fromJSON(const foundation::Json& json, foundation::JsonTag<Acknowledgement>);
foundation::Json toJSON(const ProcessRegistration& frame);
foundation::Decoded<ProcessRegistration> fromJSON(const foundation::Json& json,
                                                  foundation::JsonTag<ProcessRegistration>);
foundation::Json toJSON(const ProcessFrame& frame);
foundation::Decoded<ProcessFrame> fromJSON(const foundation::Json& json, foundation::JsonTag<ProcessFrame>);
foundation::Json toJSON(const ProcessRegistrationRejection& frame);
foundation::Decoded<ProcessRegistrationRejection> fromJSON(const foundation::Json& json,
                                                           foundation::JsonTag<ProcessRegistrationRejection>);
foundation::Json toJSON(const Descriptor& descriptor);
foundation::Decoded<Descriptor> fromJSON(const foundation::Json& json, foundation::JsonTag<Descriptor>);

}  // namespace lifecycle_protocol
