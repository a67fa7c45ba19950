#include "relay/diagnostics/relay_request_observation.hpp"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <cctype>

#include "relay/diagnostics/transport_error_redaction.hpp"

namespace relay {
namespace {

namespace json = boost::json;

constexpr std::size_t kIdentifierLimit = 128;
constexpr std::size_t kTurnMetadataLimit = 4096;
constexpr std::size_t kObservedFrameLimit = 65536;
constexpr std::size_t kObservedErrorBodyLimit = 65536;
constexpr std::size_t kReadWriteErrorLimit = 1024;
constexpr std::size_t kUpstreamMessageLimit = 2048;
constexpr std::size_t kUpstreamCodeLimit = 128;

bool isTerminal(std::string_view type) {
  return type == "response.completed" || type == "response.failed" || type == "response.incomplete" || type == "error";
}
bool isFailureTerminal(std::string_view type) { return isTerminal(type) && type != "response.completed"; }

// A member matched without regard to case, the last one winning.
const json::value* member(const json::object& object, std::string_view name) {
  const json::value* found = nullptr;
  for (const auto& entry : object) {
    if (equalsIgnoringASCIICase(entry.key(), name)) found = &entry.value();
  }
  return found;
}

// A text member; a member of another kind (not null) fails the whole decoding.
bool textMember(const json::object& object, std::string_view name, std::string& target) {
  const auto* value = member(object, name);
  if (value == nullptr || value->is_null()) return true;
  if (!value->is_string()) return false;
  target = std::string(value->get_string());
  return true;
}

// An object member, looked at in place; absent or null gives an empty object, another kind fails (null).
const json::object* objectMember(const json::object& object, std::string_view name) {
  static const json::object kEmpty;
  const auto* value = member(object, name);
  if (value == nullptr || value->is_null()) return &kEmpty;
  if (!value->is_object()) return nullptr;
  return &value->get_object();
}

std::string rawOf(const json::object& object, std::string_view name) {
  const auto* value = member(object, name);
  return value == nullptr ? std::string() : json::serialize(*value);
}

std::optional<json::object> parseObject(std::string_view text, json::storage_ptr storage = {}) {
  boost::system::error_code error;
  json::parse_options options;
  options.max_depth = 1024;
  json::value value = json::parse(text, error, std::move(storage), options);
  if (error || !value.is_object()) return std::nullopt;
  return std::move(value.get_object());
}

}  // namespace

RelayRequestObservation::RelayRequestObservation(const HeaderList& inbound, std::vector<std::string> secrets)
    : secrets_(std::move(secrets)) {
  record_.phase = "request";
  if (const auto ids = inbound.values("X-Request-ID"); !ids.empty()) record_.clientRequestId = identifier(ids.front());
  if (const auto sessions = inbound.values("Session-ID"); sessions.size() == 1) record_.threadId = identifier(sessions.front());
  const auto metadata = inbound.values("X-Vaded-Turn-Metadata");
  if (metadata.size() != 1 || metadata.front().size() > kTurnMetadataLimit) return;
  const auto object = parseObject(metadata.front());
  if (!object) return;
  std::string threadID;
  std::string turnID;
  std::string requestKind;
  if (!textMember(*object, "thread_id", threadID) || !textMember(*object, "turn_id", turnID) ||
      !textMember(*object, "request_kind", requestKind)) {
    return;
  }
  const std::string thread = identifier(threadID);
  if (record_.threadId.empty()) {
    record_.threadId = thread;
  } else if (!thread.empty() && thread != record_.threadId) {
    record_.threadId.clear();
    record_.inspectionIncomplete = true;
  }
  record_.turnId = identifier(turnID);
  record_.requestKind = identifier(requestKind);
}

std::string RelayRequestObservation::identifier(std::string_view text) const {
  if (text.size() > kIdentifierLimit) return {};
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && std::string_view("-_.:/").find(c) == std::string_view::npos) {
      return {};
    }
  }
  if (redactTransportError(text, secrets_) != text) return {};
  return std::string(text);
}

std::string RelayRequestObservation::clean(std::string_view text, std::size_t limit) {
  std::string redacted = redactTransportError(text, secrets_);
  if (redacted.size() > limit) {
    record_.causeTruncated = true;
    redacted = std::string(utf8Prefix(redacted, limit));
  }
  return redacted;
}

std::string RelayRequestObservation::errorCode(const std::string& rawValue) {
  boost::system::error_code error;
  const json::value value = json::parse(rawValue, error);
  if (error) return {};
  if (value.is_string()) return clean(std::string(value.get_string()), kUpstreamCodeLimit);
  if (value.is_number()) return clean(rawValue, kUpstreamCodeLimit);
  return {};
}

void RelayRequestObservation::observeModel(std::string_view body) {
  const auto object = parseObject(body);
  if (!object) return;
  std::string model;
  std::string effort;
  const auto reasoning = objectMember(*object, "reasoning");
  if (!textMember(*object, "model", model) || !reasoning || !textMember(*reasoning, "effort", effort)) return;
  record_.model = identifier(model);
  record_.reasoningEffort = identifier(effort);
}

void RelayRequestObservation::roundTripFailed(std::string_view service, std::string_view upstream, std::string_view failure) {
  record_.phase = "response_headers";
  record_.service = std::string(service);
  record_.upstream = std::string(upstream);
  record_.outcome = "upstream_transport_error";
  record_.readError = clean(failure, kReadWriteErrorLimit);
}

void RelayRequestObservation::roundTripAnswered(std::string_view service, std::string_view upstream, int status,
                                                const HeaderList& headers) {
  record_.phase = "response_headers";
  record_.service = std::string(service);
  record_.upstream = std::string(upstream);
  record_.httpStatus = status;
  record_.upstreamRequestId = identifier(headers.value("X-Request-ID"));
  record_.cfRay = identifier(headers.value("Cf-Ray"));
  if (mediaType(headers.value("Content-Type")) == "text/event-stream") {
    const auto encodings = headers.values("Content-Encoding");
    if (!encodings.empty() && !(encodings.size() == 1 && encodings.front() == "identity")) {
      record_.inspectionIncomplete = true;
    } else {
      eventStream_ = true;
    }
  }
}

void RelayRequestObservation::upstreamRead(std::string_view bytes) {
  record_.phase = "response_stream";
  record_.upstreamBytes += static_cast<std::int64_t>(bytes.size());
  if (!eventStream_) {
    if (record_.httpStatus < 400 || errorBodyAbandoned_) return;
    if (errorBody_.size() + bytes.size() > kObservedErrorBodyLimit) {
      errorBody_.clear();
      errorBodyAbandoned_ = true;
      record_.inspectionIncomplete = true;
      return;
    }
    errorBody_ += bytes;
    return;
  }
  for (std::size_t at = 0; at < bytes.size();) {
    // Text inside an event's JSON strings only needs keeping with the frame.
    if (const std::size_t run = upstreamProbe_.inertPrefix(bytes.substr(at)); run > 0) {
      if (!skippingFrame_) {
        if (frame_.size() + run <= kObservedFrameLimit) {
          frame_.append(bytes.substr(at, run));
        } else {
          frame_.clear();
          skippingFrame_ = true;
          record_.inspectionIncomplete = true;
        }
      }
      lineLength_ += run;
      at += run;
      continue;
    }
    const char byte = bytes[at++];
    const auto probedType = upstreamProbe_.feed(byte);
    if (!skippingFrame_) {
      if (frame_.size() >= kObservedFrameLimit) {
        frame_.clear();
        skippingFrame_ = true;
        record_.inspectionIncomplete = true;
      } else {
        frame_ += byte;
      }
    }
    if (byte == '\n') {
      const bool emptyLine = lineLength_ == 0;
      lineLength_ = 0;
      if (!emptyLine) continue;
      if (skippingFrame_) {
        if (probedType && !probedType->empty()) handleEventType(*probedType);
      } else {
        inspectFrame();
      }
      frame_.clear();
      skippingFrame_ = false;
    } else if (byte != '\r') {
      ++lineLength_;
    }
  }
}

void RelayRequestObservation::handleEventType(const std::string& type) {
  // A stream repeats a few types many times over: the same type gives the same identifier.
  if (!typeIdentified_ || type != identifiedType_) {
    record_.lastEventType = identifier(type);
    identifiedType_ = type;
    typeIdentified_ = true;
  }
  if (!isTerminal(type)) return;
  record_.terminalObserved = true;
  if (!isFailureTerminal(record_.terminalEventType)) record_.terminalEventType = type;
}

void RelayRequestObservation::inspectFrame() {
  // One data line (the usual case) is looked at in place; several are joined.
  std::string joined;
  std::string_view data;
  int dataLines = 0;
  std::size_t start = 0;
  while (start < frame_.size()) {
    const auto feed = frame_.find('\n', start);
    std::string_view line(frame_.data() + start, (feed == std::string::npos ? frame_.size() : feed) - start);
    start = feed == std::string::npos ? frame_.size() : feed + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() < 5 || !line.starts_with("data:")) continue;
    std::string_view value = line.substr(5);
    if (value.starts_with(' ')) value.remove_prefix(1);
    if (dataLines == 0) {
      data = value;
    } else {
      if (dataLines == 1) joined = data;
      joined += '\n';
      joined += value;
    }
    ++dataLines;
  }
  if (dataLines > 1) data = joined;
  if (dataLines == 0 || data == "[DONE]") return;
  // The event lives only for this look: its values come from a buffer on the stack, the heap only past it.
  unsigned char arenaBuffer[8192];
  json::monotonic_resource arena(arenaBuffer, sizeof arenaBuffer);
  const auto event = parseObject(data, &arena);
  std::string type;
  std::string message;
  const json::object* error = event ? objectMember(*event, "error") : nullptr;
  const json::object* response = event ? objectMember(*event, "response") : nullptr;
  const json::object* responseError = response ? objectMember(*response, "error") : nullptr;
  const json::object* incomplete = response ? objectMember(*response, "incomplete_details") : nullptr;
  std::string responseID;
  std::string errorMessage;
  std::string responseErrorMessage;
  std::string reason;
  if (!event || !error || !response || !responseError || !incomplete || !textMember(*event, "type", type) ||
      !textMember(*event, "message", message) || !textMember(*error, "message", errorMessage) ||
      !textMember(*response, "id", responseID) || !textMember(*responseError, "message", responseErrorMessage) ||
      !textMember(*incomplete, "reason", reason)) {
    record_.inspectionIncomplete = true;
    frameDecodeFailed_ = true;
    return;
  }
  const bool hadFailureTerminal = isFailureTerminal(record_.terminalEventType);
  handleEventType(type);
  if (hadFailureTerminal) return;
  if (const std::string id = identifier(responseID); !id.empty()) record_.responseId = id;
  if (type == "response.failed") {
    record_.upstreamErrorCode = errorCode(rawOf(*responseError, "code"));
    record_.upstreamErrorMessage = clean(responseErrorMessage, kUpstreamMessageLimit);
  } else if (type == "error") {
    const std::string nestedCode = rawOf(*error, "code");
    const bool nested = (!nestedCode.empty() && nestedCode != "null") || !errorMessage.empty();
    record_.upstreamErrorCode = errorCode(nested ? nestedCode : rawOf(*event, "code"));
    record_.upstreamErrorMessage = clean(nested ? errorMessage : message, kUpstreamMessageLimit);
  } else if (type == "response.incomplete") {
    record_.upstreamErrorCode = clean(reason, kUpstreamCodeLimit);
  }
}

void RelayRequestObservation::inspectErrorBody() {
  const auto body = parseObject(errorBody_);
  errorBody_.clear();
  std::string message;
  if (!body || !textMember(*body, "message", message)) {
    record_.inspectionIncomplete = true;
    return;
  }
  std::string code = rawOf(*body, "code");
  if (const auto* error = member(*body, "error"); error != nullptr && !error->is_null()) {
    if (error->is_object()) {
      code = rawOf(error->get_object(), "code");
      message.clear();
      if (!textMember(error->get_object(), "message", message)) {
        record_.inspectionIncomplete = true;
        return;
      }
    } else if (error->is_string()) {
      message = std::string(error->get_string());
    } else {
      record_.inspectionIncomplete = true;
      return;
    }
  }
  record_.upstreamErrorCode = errorCode(code);
  record_.upstreamErrorMessage = clean(message, kUpstreamMessageLimit);
}

void RelayRequestObservation::upstreamEnded() {
  record_.upstreamEOF = true;
  if (!eventStream_ && !errorBody_.empty()) inspectErrorBody();
}

void RelayRequestObservation::upstreamReadFailed(std::string_view failure) {
  record_.readError = clean(failure, kReadWriteErrorLimit);
}

void RelayRequestObservation::downstreamWritten(std::string_view bytes) {
  record_.downstreamBytes += static_cast<std::int64_t>(bytes.size());
  if (!eventStream_) return;
  for (std::size_t at = 0; at < bytes.size();) {
    if (const std::size_t run = deliveryProbe_.inertPrefix(bytes.substr(at)); run > 0) {
      at += run;
      continue;
    }
    const char byte = bytes[at++];
    if (const auto type = deliveryProbe_.feed(byte); type && isTerminal(*type)) {
      record_.terminalBytesWritten = true;
      deliveredTerminal_ = *type;
    }
  }
}

void RelayRequestObservation::downstreamWriteFailed(std::string_view failure) {
  if (record_.writeError.empty()) record_.writeError = clean(failure, kReadWriteErrorLimit);
}

std::optional<RelayRequestDiagnostic> RelayRequestObservation::finish(bool requestCancelled) {
  record_.requestCancelled = requestCancelled;
  if (!frame_.empty() || skippingFrame_) record_.inspectionIncomplete = true;
  if (deliveredTerminal_ == "response.completed" && !frameDecodeFailed_ && record_.writeError.empty() &&
      record_.httpStatus < 400 && !isFailureTerminal(record_.terminalEventType)) {
    return std::nullopt;
  }
  if (record_.outcome != "upstream_transport_error") {
    if (!record_.writeError.empty()) {
      record_.outcome = "downstream_write_error";
    } else if (!record_.readError.empty()) {
      record_.outcome = "upstream_read_error";
    } else if (record_.terminalEventType == "response.failed" || record_.terminalEventType == "error") {
      record_.outcome = "upstream_error_event";
    } else if (record_.terminalEventType == "response.incomplete") {
      record_.outcome = "upstream_incomplete";
    } else if (record_.httpStatus >= 400) {
      record_.outcome = "http_error";
    } else if (frameDecodeFailed_) {
      record_.outcome = "stream_inspection_failed";
    } else if (!eventStream_) {
      return std::nullopt;
    } else if (!record_.terminalObserved && record_.requestCancelled) {
      record_.outcome = "cancelled";
    } else if (!record_.terminalObserved && record_.upstreamEOF) {
      record_.outcome = "terminal_not_observed";
    } else if (record_.terminalObserved) {
      return std::nullopt;
    } else {
      record_.outcome = "response_not_consumed";
    }
  }
  record_.elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
  record_.occurredAt = diagnosticTimestamp();
  return record_;
}

}  // namespace relay
