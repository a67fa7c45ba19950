#include "app/agent_runtime/bus/failure/local_image_reference_paths.hpp"

namespace wayfern {

std::expected<std::vector<std::string>, AgentRuntimeBusFailure> localImageReferencePaths(const VadedJSONValue& params,
                                                                                         AgentRuntimeMethod method) {
  const VadedJSONValue* input = params.find("input");
  const foundation::JsonArray* elements = input != nullptr ? input->ifArray() : nullptr;
  if (elements == nullptr) {
    return std::unexpected(
        AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::turnInputMustBeArray()));
  }
  std::vector<std::string> paths;
  for (const VadedJSONValue& element : *elements) {
    const VadedJSONValue* type = element.find("type");
    const std::string* typeText = type != nullptr ? type->ifString() : nullptr;
    if (typeText == nullptr || *typeText != "localImage") continue;
    const VadedJSONValue* path = element.find("path");
    const std::string* pathText = path != nullptr ? path->ifString() : nullptr;
    if (pathText == nullptr) {
      return std::unexpected(
          AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::invalidAbsolutePath()));
    }
    paths.push_back(*pathText);
  }
  return paths;
}

}  // namespace wayfern
