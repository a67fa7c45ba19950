#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"

#include <utility>

namespace wayfern {
namespace {

AgentRuntimeBusFailure threadParamsFailure(AgentRuntimeMethod method, AgentRuntimePayloadFailure failure) {
  return AgentRuntimeBusFailure::invalidPayload(method, std::move(failure));
}

constexpr std::string_view kHostOwnedBrowserServer = "corvane_talvo_browser";

// A dotted configuration path as the runtime reads it: quotes around a segment and blanks around the
// dots do not change the key it names.
std::string normalizedConfigPath(std::string_view key) {
  std::string path;
  for (const char character : key) {
    if (character != '"' && character != '\'' && character != ' ' && character != '\t') path.push_back(character);
  }
  return path;
}

// Keys that would route the thread's model requests around the relay ("model_provider", any
// "model_providers" key) or replace the browser MCP server the application runs.
bool isReservedConfigKey(std::string_view key, const VadedJSONValue& value) {
  const auto path = normalizedConfigPath(key);
  if (path.starts_with("model_provider")) return true;
  const std::string browserServer = "mcp_servers." + std::string(kHostOwnedBrowserServer);
  if (path == browserServer || path.starts_with(browserServer + ".")) return true;
  const auto* servers = value.ifObject();
  return path == "mcp_servers" && servers != nullptr && servers->contains(std::string(kHostOwnedBrowserServer));
}

}  // namespace

AgentRuntimeParamsResult classifyHostOwnedThreadParams(VadedJSONValue params, AgentRuntimeMethod method) {
  const auto* object = params.ifObject();
  if (object == nullptr) return std::unexpected(threadParamsFailure(method, AgentRuntimePayloadFailure::expectedObject()));
  if (object->contains("threadId")) {
    return std::unexpected(threadParamsFailure(method, AgentRuntimePayloadFailure::threadIdentifierMustBeHostOwned()));
  }
  if (method == AgentRuntimeMethod::threadStart && object->contains("dynamicTools")) {
    return std::unexpected(threadParamsFailure(method, AgentRuntimePayloadFailure::dynamicToolsMustBeHostOwned()));
  }
  return params;
}

AgentRuntimeParamsResult applyHostOwnedThread(VadedJSONValue params, AgentRuntimeMethod method,
                                              const ThreadID& threadID) {
  auto* object = params.ifObject();
  if (object == nullptr) return std::unexpected(threadParamsFailure(method, AgentRuntimePayloadFailure::expectedObject()));
  if (object->contains("threadId")) {
    return std::unexpected(threadParamsFailure(method, AgentRuntimePayloadFailure::threadIdentifierMustBeHostOwned()));
  }
  object->insert_or_assign("threadId", threadID.rawValue());
  return params;
}

AgentRuntimeParamsResult applyModelServiceHeaderConfig(std::string_view service, VadedJSONValue params,
                                                       AgentRuntimeMethod method) {
  auto* object = params.ifObject();
  if (object == nullptr) return std::unexpected(threadParamsFailure(method, AgentRuntimePayloadFailure::expectedObject()));
  const auto conflict = [method] {
    return std::unexpected(threadParamsFailure(
        method, AgentRuntimePayloadFailure::modelService(ConversationModelServiceFailure::serviceConflict)));
  };
  // The runtime also takes the thread's provider from the params themselves.
  if (object->contains("modelProvider")) return conflict();
  VadedJSONObject config;
  if (const auto found = object->find("config"); found != object->end() && found->second.ifObject() != nullptr) {
    for (const auto& [key, value] : *found->second.ifObject()) {
      if (isReservedConfigKey(key, value)) return conflict();
    }
    config = *found->second.ifObject();
  }
  config.insert_or_assign(std::string(modelServiceHeaderConfigKey), std::string(service));
  object->insert_or_assign("config", std::move(config));
  return params;
}

std::expected<std::string, AgentRuntimeBusFailure> modelServiceHeaderValue(const VadedJSONValue& params,
                                                                           AgentRuntimeMethod method) {
  const auto* config = params.find("config");
  const auto* service = config == nullptr ? nullptr : config->findString(modelServiceHeaderConfigKey);
  if (service == nullptr) {
    return std::unexpected(threadParamsFailure(
        method, AgentRuntimePayloadFailure::modelService(ConversationModelServiceFailure::invalidRecord)));
  }
  return *service;
}

std::expected<ThreadID, AgentRuntimeBusFailure> threadIDFromResponse(const VadedJSONValue& response,
                                                                     AgentRuntimeMethod method) {
  const auto* thread = response.find("thread");
  const auto* id = thread == nullptr ? nullptr : thread->findString("id");
  if (id == nullptr) return std::unexpected(threadParamsFailure(method, AgentRuntimePayloadFailure::missingThreadIdentifier()));
  auto threadID = ThreadID::initValidatingAppServerValue(*id);
  if (!threadID) {
    return std::unexpected(threadParamsFailure(method, AgentRuntimePayloadFailure::invalidThreadIdentifier(threadID.error())));
  }
  return std::move(*threadID);
}

}  // namespace wayfern
