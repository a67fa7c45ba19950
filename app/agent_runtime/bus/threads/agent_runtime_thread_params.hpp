#pragma once
// The rules the bus applies to the params of thread commands before it sends them, and the reader of
// a thread response. Each works on its own copy and fails with `invalidPayload` for `method`.
#include <expected>
#include <string>
#include <string_view>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

using AgentRuntimeParamsResult = std::expected<VadedJSONValue, AgentRuntimeBusFailure>;

// The configuration key by which the relay chooses the thread's model service.
inline constexpr std::string_view modelServiceHeaderConfigKey =
    "model_providers.corvane.http_headers.X-Corvane-Talvo-Model-Service";

// Params naming no thread, and for "thread/start" no dynamic tools: the bus alone sets them.
AgentRuntimeParamsResult classifyHostOwnedThreadParams(VadedJSONValue params, AgentRuntimeMethod method);
// The params of a command of `threadID`: an object without "threadId", which is then set.
AgentRuntimeParamsResult applyHostOwnedThread(VadedJSONValue params, AgentRuntimeMethod method,
                                              const ThreadID& threadID);
// Pins the thread's model service into "config"; a caller's own keys of that provider are refused,
// a "config" that is not an object is replaced.
AgentRuntimeParamsResult applyModelServiceHeaderConfig(std::string_view service, VadedJSONValue params,
                                                       AgentRuntimeMethod method);
// The model service pinned into prepared params.
std::expected<std::string, AgentRuntimeBusFailure> modelServiceHeaderValue(const VadedJSONValue& params,
                                                                           AgentRuntimeMethod method);
// The thread a thread response names at "thread"."id".
std::expected<ThreadID, AgentRuntimeBusFailure> threadIDFromResponse(const VadedJSONValue& response,
                                                                     AgentRuntimeMethod method);

}  // namespace wayfern
