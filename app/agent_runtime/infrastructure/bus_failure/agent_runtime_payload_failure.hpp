#pragma once
// Why the params of one request (or a response) broke a rule of the bus. It travels inside the bus
// failure's `invalidPayload` case, which names the request.
#include <cstdint>
#include <utility>
#include <variant>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/conversation_model_service_failure.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define AGENT_RUNTIME_PAYLOAD_FAILURE_CASES                                         \
  ((modelService, ConversationModelServiceFailure))                                 \
  /* The encoded params are `actual` bytes, more than `limit`. */                   \
  ((byteLimitExceeded, ByteLimit, ((std::int64_t, limit))((std::int64_t, actual)))) \
  ((expectedObject))                                                                \
  ((threadIdentifierMustBeHostOwned))                                               \
  ((dynamicToolsMustBeHostOwned))                                                   \
  ((baseInstructionsMustBeHostOwned))                                               \
  ((developerInstructionsMustBeHostOwned))                                          \
  ((additionalContextMustBeHostOwned))                                              \
  ((workspaceDirectoriesMustBeHostOwned))                                           \
  ((turnInputMustBeArray))                                                          \
  ((localImageAuthorizationFailed))                                                 \
  ((invalidAbsolutePath))                                                           \
  ((invalidResourceName))                                                           \
  ((missingThreadIdentifier))                                                       \
  ((invalidThreadIdentifier, ThreadIDValidationFailure))                            \
  ((encodingFailed))

class AgentRuntimePayloadFailure {
 public:
  struct ByteLimit {
    std::int64_t limit = 0;
    std::int64_t actual = 0;
    friend bool operator==(const ByteLimit&, const ByteLimit&) = default;
  };
  using Payload = std::variant<std::monostate, ConversationModelServiceFailure, ByteLimit, ThreadIDValidationFailure>;
  FOUNDATION_FAILURE_CASES(AgentRuntimePayloadFailure, AGENT_RUNTIME_PAYLOAD_FAILURE_CASES);
};

}  // namespace wayfern
