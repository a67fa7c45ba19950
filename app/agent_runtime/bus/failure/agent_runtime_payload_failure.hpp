#pragma once
// Why the params of one request (or a response) broke a rule of the bus. It travels inside the bus
// failure's `invalidPayload` case, which names the request.
#include <cstdint>
#include <utility>
#include <variant>

#include "app/shared_values/thread_id.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/conversation_model_service_failure.hpp"

namespace wayfern {

class AgentRuntimePayloadFailure {
 public:
  enum class Case {
    modelService,
    byteLimitExceeded,
    expectedObject,
    threadIdentifierMustBeHostOwned,
    dynamicToolsMustBeHostOwned,
    baseInstructionsMustBeHostOwned,
    developerInstructionsMustBeHostOwned,
    additionalContextMustBeHostOwned,
    workspaceDirectoriesMustBeHostOwned,
    turnInputMustBeArray,
    localImageAuthorizationFailed,
    invalidAbsolutePath,
    invalidResourceName,
    missingThreadIdentifier,
    invalidThreadIdentifier,
    encodingFailed,
  };

  struct ByteLimit {
    std::int64_t limit = 0;
    std::int64_t actual = 0;
    friend bool operator==(const ByteLimit&, const ByteLimit&) = default;
  };
  using Payload = std::variant<std::monostate, ConversationModelServiceFailure, ByteLimit, ThreadIDValidationFailure>;

  static AgentRuntimePayloadFailure modelService(ConversationModelServiceFailure failure) {
    return {Case::modelService, failure};
  }
  // The encoded params are `actual` bytes, more than `limit`.
  static AgentRuntimePayloadFailure byteLimitExceeded(std::int64_t limit, std::int64_t actual) {
    return {Case::byteLimitExceeded, ByteLimit{limit, actual}};
  }
  static AgentRuntimePayloadFailure expectedObject() { return {Case::expectedObject}; }
  static AgentRuntimePayloadFailure threadIdentifierMustBeHostOwned() { return {Case::threadIdentifierMustBeHostOwned}; }
  static AgentRuntimePayloadFailure dynamicToolsMustBeHostOwned() { return {Case::dynamicToolsMustBeHostOwned}; }
  static AgentRuntimePayloadFailure baseInstructionsMustBeHostOwned() {
    return {Case::baseInstructionsMustBeHostOwned};
  }
  static AgentRuntimePayloadFailure developerInstructionsMustBeHostOwned() {
    return {Case::developerInstructionsMustBeHostOwned};
  }
  static AgentRuntimePayloadFailure additionalContextMustBeHostOwned() {
    return {Case::additionalContextMustBeHostOwned};
  }
  static AgentRuntimePayloadFailure workspaceDirectoriesMustBeHostOwned() {
    return {Case::workspaceDirectoriesMustBeHostOwned};
  }
  static AgentRuntimePayloadFailure turnInputMustBeArray() { return {Case::turnInputMustBeArray}; }
  static AgentRuntimePayloadFailure localImageAuthorizationFailed() { return {Case::localImageAuthorizationFailed}; }
  static AgentRuntimePayloadFailure invalidAbsolutePath() { return {Case::invalidAbsolutePath}; }
  static AgentRuntimePayloadFailure invalidResourceName() { return {Case::invalidResourceName}; }
  static AgentRuntimePayloadFailure missingThreadIdentifier() { return {Case::missingThreadIdentifier}; }
  static AgentRuntimePayloadFailure invalidThreadIdentifier(ThreadIDValidationFailure failure) {
    return {Case::invalidThreadIdentifier, failure};
  }
  static AgentRuntimePayloadFailure encodingFailed() { return {Case::encodingFailed}; }

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  friend bool operator==(const AgentRuntimePayloadFailure&, const AgentRuntimePayloadFailure&) = default;

 private:
  AgentRuntimePayloadFailure(Case kind, Payload payload = std::monostate{}) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
