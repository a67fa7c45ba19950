#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"

#include <utility>

namespace wayfern {
namespace {

AgentRuntimeBusFailure threadParamsFailure(AgentRuntimeMethod method, AgentRuntimePayloadFailure failure) {
  return AgentRuntimeBusFailure::invalidPayload(method, std::move(failure));
}

bool isReservedModelProviderKey(std::string_view key) {
  return key == "model_providers" || key.starts_with("model_providers.corvane");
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
  VadedJSONObject config;
  if (const auto found = object->find("config"); found != object->end() && found->second.ifObject() != nullptr) {
    for (const auto& [key, value] : *found->second.ifObject()) {
      if (isReservedModelProviderKey(key)) {
        return std::unexpected(threadParamsFailure(
            method, AgentRuntimePayloadFailure::modelService(ConversationModelServiceFailure::serviceConflict)));
      }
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
