#include "browser_provider/transport/broker_protocol/broker_messages.hpp"

#include <openssl/crypto.h>

#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"
#include "browser_provider/values/identifier/bounded_identifier.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonObject;

JsonObject envelope(std::string_view kind, std::string_view clientID) {
  return JsonObject{{"kind", std::string(kind)},
                    {"protocolVersion", std::string(kBrokerProtocolVersion)},
                    {"clientId", std::string(clientID)}};
}

// The object of a frame whose kind and protocol version are those given; nullptr otherwise.
const JsonObject* messageOfKind(const Json& frame, std::string_view kind) {
  const JsonObject* object = frame.ifObject();
  if (object == nullptr) return nullptr;
  const std::string* frameKind = foundation::findString(*object, "kind");
  const std::string* version = foundation::findString(*object, "protocolVersion");
  if (frameKind == nullptr || *frameKind != kind || version == nullptr || *version != kBrokerProtocolVersion) {
    return nullptr;
  }
  return object;
}

bool sameSecret(std::string_view given, std::string_view expected) {
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

}  // namespace

BrowserProgramJSONValue toJSON(const BrokerHello& hello) {
  JsonObject object = envelope("broker:hello", hello.clientID);
  object.emplace("nonce", hello.nonce);
  return object;
}

BrowserProgramJSONValue toJSON(const BrokerReady& ready) {
  JsonObject object = envelope("broker:ready", ready.clientID);
  object.emplace("brokerGeneration", ready.brokerGeneration);
  return object;
}

BrowserProgramJSONValue toJSON(const BrokerRequest& request) {
  JsonObject object = envelope("broker:request", request.clientID);
  object.emplace("requestId", request.requestID);
  object.emplace("operation", request.operation);
  object.emplace("arguments", request.arguments);
  if (request.target) object.emplace("target", *request.target);
  return object;
}

BrowserProgramJSONValue toJSON(const BrokerProgress& progress) {
  JsonObject object = envelope("broker:progress", progress.clientID);
  object.emplace("requestId", progress.requestID);
  object.emplace("phase", "dispatched");
  return object;
}

BrowserProgramJSONValue toJSON(BrokerResponse response) {
  JsonObject object = envelope("broker:response", response.clientID);
  object.emplace("requestId", response.requestID);
  if (auto* result = std::get_if<BrokerResponse::Result>(&response.outcome)) {
    object.emplace("ok", true);
    object.emplace("result", std::move(result->value));
  } else {
    object.emplace("ok", false);
    object.emplace("failure", std::get<BrokerResponse::Failure>(response.outcome).object);
  }
  return object;
}

BrokerResponseFrame brokerResponseAround(std::string_view clientID, std::string_view requestID) {
  JsonObject object = envelope("broker:response", std::string(clientID));
  object.emplace("requestId", std::string(requestID));
  object.emplace("ok", true);
  // Compact and sorted, so "result" goes last, after "requestId", as the value's encoding places it.
  std::string head = *encodedData(Json(std::move(object)));
  head.pop_back();
  head.append(",\"result\":");
  return {std::move(head)};
}

std::optional<BrokerHello> acceptBrokerHello(const Json& frame, std::string_view brokerNonce) {
  const JsonObject* hello = messageOfKind(frame, "broker:hello");
  if (hello == nullptr) return std::nullopt;
  const std::string* nonce = foundation::findString(*hello, "nonce");
  const Json* clientID = foundation::findMember(*hello, "clientId");
  const std::string* clientText = clientID != nullptr ? boundedIdentifierText(*clientID) : nullptr;
  if (nonce == nullptr || clientText == nullptr || !sameSecret(*nonce, brokerNonce)) return std::nullopt;
  return BrokerHello{*nonce, *clientText};
}

std::expected<BrokerRequest, BrowserProgramFailure> decodeBrokerRequest(const Json& frame, std::string_view clientID) {
  const auto refused = [] { return std::unexpected(brokerProtocolViolation(broker_refusal::requestInvalid)); };
  const JsonObject* request = messageOfKind(frame, "broker:request");
  if (request == nullptr) return refused();
  const std::string* requestClient = foundation::findString(*request, "clientId");
  if (requestClient == nullptr || *requestClient != clientID) return refused();
  const Json* requestID = foundation::findMember(*request, "requestId");
  const Json* operation = foundation::findMember(*request, "operation");
  const Json* arguments = foundation::findMember(*request, "arguments");
  const std::string* requestText = requestID != nullptr ? boundedIdentifierText(*requestID) : nullptr;
  const std::string* operationText = operation != nullptr ? boundedIdentifierText(*operation) : nullptr;
  if (requestText == nullptr || operationText == nullptr || arguments == nullptr || arguments->ifObject() == nullptr) {
    return refused();
  }
  BrokerRequest decoded{*requestClient, *requestText, *operationText, *arguments->ifObject(), std::nullopt};
  if (const Json* target = foundation::findMember(*request, "target")) decoded.target = *target;
  return decoded;
}

std::optional<BrokerReady> decodeBrokerReady(const Json& frame) {
  const JsonObject* ready = messageOfKind(frame, "broker:ready");
  if (ready == nullptr) return std::nullopt;
  const std::string* clientID = foundation::findString(*ready, "clientId");
  const std::string* generation = foundation::findString(*ready, "brokerGeneration");
  if (clientID == nullptr || generation == nullptr) return std::nullopt;
  return BrokerReady{*clientID, *generation};
}

std::optional<BrokerProgress> decodeBrokerProgress(const Json& frame) {
  const JsonObject* progress = messageOfKind(frame, "broker:progress");
  if (progress == nullptr) return std::nullopt;
  const std::string* clientID = foundation::findString(*progress, "clientId");
  const std::string* requestID = foundation::findString(*progress, "requestId");
  const std::string* phase = foundation::findString(*progress, "phase");
  if (clientID == nullptr || requestID == nullptr || phase == nullptr || *phase != "dispatched") return std::nullopt;
  return BrokerProgress{*clientID, *requestID};
}

std::optional<BrokerResponse> decodeBrokerResponse(const Json& frame) {
  const JsonObject* response = messageOfKind(frame, "broker:response");
  if (response == nullptr) return std::nullopt;
  const std::string* clientID = foundation::findString(*response, "clientId");
  const std::string* requestID = foundation::findString(*response, "requestId");
  const Json* ok = foundation::findMember(*response, "ok");
  if (clientID == nullptr || requestID == nullptr || ok == nullptr || ok->ifBool() == nullptr) return std::nullopt;
  if (*ok->ifBool()) {
    const Json* result = foundation::findMember(*response, "result");
    if (result == nullptr) return std::nullopt;
    return BrokerResponse{*clientID, *requestID, BrokerResponse::Result{*result}};
  }
  const Json* failure = foundation::findMember(*response, "failure");
  if (failure == nullptr || failure->ifObject() == nullptr) return std::nullopt;
  return BrokerResponse{*clientID, *requestID, BrokerResponse::Failure{*failure->ifObject()}};
}

}  // namespace browser_provider
