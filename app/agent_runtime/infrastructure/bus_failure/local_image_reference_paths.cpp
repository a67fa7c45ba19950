#include "app/agent_runtime/infrastructure/bus_failure/local_image_reference_paths.hpp"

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
    const std::string* typeText = element.findString("type");
    if (typeText == nullptr || *typeText != "localImage") continue;
    const std::string* pathText = element.findString("path");
    if (pathText == nullptr) {
      return std::unexpected(
          AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::invalidAbsolutePath()));
    }
    paths.push_back(*pathText);
  }
  return paths;
}

}  // namespace wayfern
