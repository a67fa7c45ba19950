#include "browser_provider/transport/broker_client/connection_broker_client.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/transport/broker_client/broker_socket.hpp"
#include "browser_provider/transport/broker_failure/broker_failure_decoding.hpp"
#include "browser_provider/transport/broker_protocol/broker_messages.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonObject;

constexpr std::string_view kBrokerMethod = "browser.connectionBroker";
constexpr std::string_view kConnectionCall = "connection.call";

BrowserProgramFailure responseInvalid(std::string_view evidence) {
  return BrowserProgramFailure::zurireviResponseInvalid(std::string(kBrokerMethod), std::string(evidence));
}

// A payload that is no JSON the provider reads is, for the reader, a frame of the wrong shape.
BrowserProgramFailure readFailure(const BrowserProgramFrameReadFailure& failure, std::string_view malformedEvidence) {
  if (const auto* programFailure = std::get_if<BrowserProgramFailure>(&failure)) return *programFailure;
  return responseInvalid(malformedEvidence);
}

// One frame of an exchange: its envelope decoded and, when the caller takes the result as text, the
// result's text kept within the frame (the envelope then holds every member but "result").
struct BrokerFrame {
  BrowserProgramJSONValue envelope;
  std::optional<BrowserProgramJSONText> resultText;
};

std::expected<BrokerFrame, BrowserProgramFailure> readBrokerFrame(int descriptor, std::string_view malformedEvidence,
                                                                  bool keepResultText) {
  if (!keepResultText) {
    auto frame = readFrame(descriptor, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
    if (!frame) return std::unexpected(readFailure(frame.error(), malformedEvidence));
    return BrokerFrame{std::move(*frame), std::nullopt};
  }
  auto text = readFrameText(descriptor, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
  if (!text) return std::unexpected(std::move(text.error()));
  // The outline refuses what the decoder refuses, so both forms fail alike on a bad frame.
  auto outline = outlineBrowserProgramJSON(*text);
  if (!outline) return std::unexpected(readFailure(frameReadFailureOf(outline.error()), malformedEvidence));
  JsonObject envelope;
  std::optional<std::pair<std::size_t, std::size_t>> result;
  for (const auto& member : outline->members) {
    if (member.name == "result") {
      result.emplace(static_cast<std::size_t>(member.text.data() - text->data()), member.text.size());
      continue;
    }
    auto value = decodeBrowserProgramJSON(member.text);
    if (!value) return std::unexpected(responseInvalid(malformedEvidence));
    envelope.emplace(member.name, std::move(*value));
  }
  if (!result) return BrokerFrame{Json(std::move(envelope)), std::nullopt};
  return BrokerFrame{Json(std::move(envelope)), BrowserProgramJSONText{std::move(*text), result->first, result->second}};
}

std::expected<void, BrowserProgramFailure> writeBrokerFrame(int descriptor, const BrowserProgramJSONValue& value) {
  return writeFrame(value, descriptor, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
}

std::string lowercased(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The broker context around `failure`, unless it is a cancellation, which callers must see as it is.
BrowserProgramFailure inBrokerContext(BrowserProgramFailure failure, std::string_view operation, bool fullyWritten) {
  if (failure.innermostFailure().kind() == BrowserProgramFailure::Case::programCancelled) return failure;
  return BrowserProgramFailure::inConnectionBroker(std::move(failure), std::string(operation), fullyWritten);
}

// How an exchange ended when it produced no result.
struct ExchangeFailure {
  BrowserProgramFailure failure;
  // The broker answered with this failure: the connection stays and the failure is not wrapped.
  bool answered = false;
  bool requestFullyWritten = false;
};

}  // namespace

CorvaneZurireviBrowserConnectionBrokerClient::CorvaneZurireviBrowserConnectionBrokerClient(
    BrokerClientSettings settings)
    : settings_(std::move(settings)) {}

CorvaneZurireviBrowserConnectionBrokerClient::~CorvaneZurireviBrowserConnectionBrokerClient() {
  const std::lock_guard guard(lock_);
  disconnect();
}

void CorvaneZurireviBrowserConnectionBrokerClient::disconnect() {
  const std::lock_guard guard(lock_);
  if (descriptor_ >= 0) closeBrokerSocket(descriptor_);
  descriptor_ = -1;
  clientID_.reset();
  brokerGeneration_.reset();
}

std::optional<std::string> CorvaneZurireviBrowserConnectionBrokerClient::connectedClientID() const {
  const std::lock_guard guard(lock_);
  return clientID_;
}

std::optional<std::string> CorvaneZurireviBrowserConnectionBrokerClient::brokerGeneration() const {
  const std::lock_guard guard(lock_);
  return brokerGeneration_;
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserConnectionBrokerClient::ensureConnection() {
  if (descriptor_ >= 0) {
    if (brokerSocketIsAlive(descriptor_)) return {};
    disconnect();
  }
  if (auto checked = checkBrokerClientSettings(settings_); !checked) return checked;
  auto descriptor = connectBrokerSocket(*settings_.socketPath);
  if (!descriptor) return std::unexpected(descriptor.error());
  const std::string clientID = lowercased(settings_.initialClientID);
  if (auto greeted = greet(*descriptor, clientID); !greeted) {
    closeBrokerSocket(*descriptor);
    return greeted;
  }
  descriptor_ = *descriptor;
  clientID_ = clientID;
  return {};
}

std::expected<void, BrowserProgramFailure> CorvaneZurireviBrowserConnectionBrokerClient::greet(
    int descriptor, const std::string& clientID) {
  if (auto written = writeBrokerFrame(descriptor, toJSON(BrokerHello{*settings_.nonce, clientID})); !written) {
    return written;
  }
  constexpr std::string_view kReadyInvalid = "connection-broker-ready-invalid";
  auto frame = readFrame(descriptor, kBridgeFrameBytes, BrowserProgramResource::bridgeFrameBytes);
  if (!frame) {
    if (const auto* failure = std::get_if<BrowserProgramFailure>(&frame.error())) return std::unexpected(*failure);
    return std::unexpected(BrowserProgramFailure::bridgeHandshakeInvalid(std::string(kReadyInvalid)));
  }
  const auto ready = decodeBrokerReady(*frame);
  const bool accepted = ready && ready->clientID == clientID && foundation::Uuid::parse(ready->brokerGeneration) &&
                        (!settings_.expectedGeneration || *settings_.expectedGeneration == ready->brokerGeneration);
  if (!accepted) return std::unexpected(BrowserProgramFailure::bridgeHandshakeInvalid(std::string(kReadyInvalid)));
  brokerGeneration_ = ready->brokerGeneration;
  return {};
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> CorvaneZurireviBrowserConnectionBrokerClient::request(
    std::string_view operation, const std::optional<BrowserConnectionBrokerTarget>& target, JsonObject arguments,
    const std::function<void()>& onDispatched) {
  auto result = send(operation, target, std::move(arguments), onDispatched, ResultForm::value);
  if (!result) return std::unexpected(std::move(result.error()));
  return std::get<BrowserProgramJSONValue>(std::move(*result));
}

std::expected<BrowserProgramJSONText, BrowserProgramFailure> CorvaneZurireviBrowserConnectionBrokerClient::requestResultText(
    std::string_view operation, const std::optional<BrowserConnectionBrokerTarget>& target, JsonObject arguments) {
  auto result = send(operation, target, std::move(arguments), nullptr, ResultForm::text);
  if (!result) return std::unexpected(std::move(result.error()));
  return std::get<BrowserProgramJSONText>(std::move(*result));
}

auto CorvaneZurireviBrowserConnectionBrokerClient::send(std::string_view operation,
                                                        const std::optional<BrowserConnectionBrokerTarget>& target,
                                                        JsonObject arguments, const std::function<void()>& onDispatched,
                                                        ResultForm form) -> std::expected<Result, BrowserProgramFailure> {
  const std::lock_guard guard(lock_);
  if (auto connected = ensureConnection(); !connected) {
    return std::unexpected(inBrokerContext(std::move(connected.error()), operation, false));
  }
  return exchange(operation, target, std::move(arguments), onDispatched, form);
}

auto CorvaneZurireviBrowserConnectionBrokerClient::exchange(std::string_view operation,
                                                            const std::optional<BrowserConnectionBrokerTarget>& target,
                                                            JsonObject arguments,
                                                            const std::function<void()>& onDispatched,
                                                            ResultForm form)
    -> std::expected<Result, BrowserProgramFailure> {
  bool dispatched = false;
  const auto dispatch = [&] {
    if (dispatched) return;
    dispatched = true;
    if (onDispatched) onDispatched();
  };
  const std::string requestID = foundation::Uuid::random().lowercaseText();
  const JsonObject sent = brokerRequestArguments(std::move(arguments));
  const auto run = [&]() -> std::expected<Result, ExchangeFailure> {
    const auto notWritten = [](BrowserProgramFailure failure) {
      return std::unexpected(ExchangeFailure{std::move(failure), false, false});
    };
    const auto written = [](BrowserProgramFailure failure) {
      return std::unexpected(ExchangeFailure{std::move(failure), false, true});
    };
    if (auto timeout = setBrokerReceiveTimeout(descriptor_, brokerAnswerWait(sent)); !timeout) {
      return notWritten(timeout.error());
    }
    BrokerRequest message{*clientID_, requestID, std::string(operation), sent, std::nullopt};
    if (target) message.target = toJSON(*target);
    if (auto write = writeBrokerFrame(descriptor_, toJSON(message)); !write) return notWritten(write.error());
    for (;;) {
      auto frame = readBrokerFrame(descriptor_, "request-correlation-invalid", form == ResultForm::text);
      if (!frame) return written(frame.error());
      JsonObject* object = frame->envelope.ifObject();
      const std::string* frameRequest = object != nullptr ? foundation::findString(*object, "requestId") : nullptr;
      if (frameRequest == nullptr || *frameRequest != requestID) {
        return written(responseInvalid("request-correlation-invalid"));
      }
      const std::string* kind = foundation::findString(*object, "kind");
      if (kind != nullptr && *kind == "broker:progress") {
        const std::string* phase = foundation::findString(*object, "phase");
        if (phase == nullptr || *phase != "dispatched" || operation != kConnectionCall) {
          return written(responseInvalid("progress-invalid"));
        }
        dispatch();
        continue;
      }
      const Json* ok = foundation::findMember(*object, "ok");
      if (kind == nullptr || *kind != "broker:response" || ok == nullptr || ok->ifBool() == nullptr) {
        return written(responseInvalid("terminal-response-invalid"));
      }
      if (*ok->ifBool()) {
        if (form == ResultForm::text) {
          return frame->resultText ? std::move(*frame->resultText) : BrowserProgramJSONText{"null", 0, 4};
        }
        // A large result is moved out of its frame, not copied.
        const auto result = object->find("result");
        return result != object->end() ? BrowserProgramJSONValue(std::move(result->second))
                                       : BrowserProgramJSONValue(nullptr);
      }
      const Json* failure = foundation::findMember(*object, "failure");
      if (failure == nullptr || failure->ifObject() == nullptr) {
        return std::unexpected(ExchangeFailure{responseInvalid("failure-missing"), true, true});
      }
      return std::unexpected(ExchangeFailure{decodeBrokerFailure(*failure), true, true});
    }
  };
  auto outcome = run();
  if (outcome) return std::move(*outcome);
  if (outcome.error().answered) return std::unexpected(std::move(outcome.error().failure));
  if (outcome.error().requestFullyWritten && operation == kConnectionCall) dispatch();
  disconnect();
  return std::unexpected(
      inBrokerContext(std::move(outcome.error().failure), operation, outcome.error().requestFullyWritten));
}

void CorvaneZurireviBrowserConnectionBrokerClient::invalidateConnection(const BrowserConnectionBrokerTarget& target) {
  const std::lock_guard guard(lock_);
  if (!request("connection.invalidate", target, {})) disconnect();
}

}  // namespace browser_provider
