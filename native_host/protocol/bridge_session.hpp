#pragma once
// The host's side of the bridge protocol (2.0.0) with its one local client, the provider's connection
// broker. The client opens with "bridge:hello", which must repeat the connection's identity and the
// host nonce of the discovery record; the host answers "bridge:ready" with a new session id. Then the
// client sends "bridge:request" (an operator message for the extension, under strictly increasing decimal
// ids) and "bridge:cancel"; the host relays the extension's answers and events as "bridge:operator" and
// answers cancels with "bridge:cancelled". The session is a pure state machine: it returns the actions
// the loop is to carry out, in order.
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "native_host/protocol/bridge_failure.hpp"
#include "native_host/protocol/json_text_outline.hpp"
#include "native_host/protocol/json_value.hpp"

namespace native_host {

inline constexpr std::string_view kBridgeProtocolVersion = "2.0.0";
inline constexpr std::size_t kMaximumRequestIDCharacters = 128;
inline constexpr std::size_t kMaximumSubscriptionIDCharacters = 128;

struct CorvaneZurireviNativeHostBridgeIdentity {
  std::string browserInstanceID;
  std::string connectionID;
  std::string hostNonce;
  friend bool operator==(const CorvaneZurireviNativeHostBridgeIdentity&,
                         const CorvaneZurireviNativeHostBridgeIdentity&) = default;
};

struct SendToClient {
  explicit SendToClient(std::string envelopeText) : text(std::move(envelopeText)) {}
  // A host envelope holds no number without JSON text.
  SendToClient(const CorvaneZurireviJSONValue& envelope) : text(*encodedData(envelope)) {}
  std::string text;
  friend bool operator==(const SendToClient&, const SendToClient&) = default;
};
struct DispatchToExtension {
  DispatchToExtension(std::string id, std::string canonicalText)
      : requestID(std::move(id)), text(std::move(canonicalText)), messageLength(text.size()) {}
  // The message as it stands in the client's frame, which is kept instead of copied out.
  DispatchToExtension(std::string id, std::string frame, std::size_t start, std::size_t length)
      : requestID(std::move(id)), text(std::move(frame)), messageStart(start), messageLength(length) {}
  std::string requestID;
  std::string text;
  std::size_t messageStart = 0;
  std::size_t messageLength = 0;
  // The message's canonical text.
  std::string_view messageText() const { return std::string_view(text).substr(messageStart, messageLength); }
  friend bool operator==(const DispatchToExtension& left, const DispatchToExtension& right) {
    return left.requestID == right.requestID && left.messageText() == right.messageText();
  }
};
struct CancelQueuedExtensionFrames {
  std::string requestID;
  friend bool operator==(const CancelQueuedExtensionFrames&, const CancelQueuedExtensionFrames&) = default;
};
using CorvaneZurireviNativeHostBridgeAction = std::variant<SendToClient, DispatchToExtension, CancelQueuedExtensionFrames>;

enum class RequestState { queued, dispatched, abandonedAfterDispatch };

// Exactly 36 characters of a UUID's 8-4-4-4-12 text, in any letter case.
bool isCanonicalUUIDString(std::string_view text);

class CorvaneZurireviNativeHostBridgeSession {
 public:
  struct AwaitingHello {};
  struct Ready {
    std::string runtimeGeneration;
    std::string clientInstanceID;
    std::string clientNonce;
    std::string bridgeSessionID;
  };
  struct Closed {};
  using State = std::variant<AwaitingHello, Ready, Closed>;
  using Actions = std::vector<CorvaneZurireviNativeHostBridgeAction>;
  using Outcome = std::expected<Actions, CorvaneZurireviNativeHostBridgeFailure>;

  CorvaneZurireviNativeHostBridgeSession(CorvaneZurireviNativeHostBridgeIdentity identity,
                                         std::function<std::string()> makeBridgeSessionID);

  // One client frame's bytes; taken over, a request's message is passed on from where it stands.
  Outcome receiveFromClient(std::string payload);
  Outcome receiveFromClient(std::string_view payload) { return receiveFromClient(std::string(payload)); }
  Outcome receiveFromClient(const char* payload) { return receiveFromClient(std::string(payload)); }
  // One business message of the extension, as its checked text: it goes on to the client as it is.
  Outcome receiveFromExtension(std::string messageText);
  Outcome receiveFromExtension(const CorvaneZurireviJSONValue& message);
  // The first byte of the request's frames went to the extension: it can no longer be withdrawn.
  std::expected<void, CorvaneZurireviNativeHostBridgeFailure> markDispatched(std::string_view requestID);
  bool hasPendingRequests() const { return !requests_.empty(); }
  void close();

  const State& state() const { return state_; }
  const std::map<std::string, RequestState, std::less<>>& requests() const { return requests_; }
  const std::string& lastAcceptedRequestID() const { return lastAcceptedRequestID_; }

 private:
  // A client frame's members but its message, read; the message outlined, its bytes passed on as they are.
  struct ClientFrame {
    CorvaneZurireviJSONValue envelope;
    const JSONTextOutline::Member* message = nullptr;
    const JSONTextOutline* messageOutline = nullptr;
    std::string* payload = nullptr;  // the frame's text, which a request's action takes over
  };
  Outcome handleEnvelope(const ClientFrame& frame);
  Outcome hello(const CorvaneZurireviJSONValue& envelope);
  std::expected<void, CorvaneZurireviNativeHostBridgeFailure> checkSessionMembers(
      const CorvaneZurireviJSONValue& envelope, const Ready& ready) const;
  Outcome request(const ClientFrame& frame);
  Outcome cancellation(const CorvaneZurireviJSONValue& envelope);
  // By the message's own request id.
  Outcome routeAnswer(const CorvaneZurireviJSONValue& members, std::string messageText);
  // Every host envelope after the handshake: kind, version, identity, generation and session id.
  foundation::JsonObject hostEnvelope(std::string_view kind) const;
  Outcome forward(std::string_view messageText) const;
  std::unexpected<CorvaneZurireviNativeHostBridgeFailure> closing(CorvaneZurireviNativeHostBridgeFailure failure);

  CorvaneZurireviNativeHostBridgeIdentity identity_;
  std::function<std::string()> makeBridgeSessionID_;
  State state_ = AwaitingHello{};
  std::map<std::string, RequestState, std::less<>> requests_;
  std::string lastAcceptedRequestID_ = "0";
};

}  // namespace native_host
