#include "app/agent_tools/extensions/memory/agent_memory_settings_response_parser.hpp"

#include "app/agent_runtime/process/launch/standardized_file_path.hpp"

namespace wayfern {
namespace {

using MemoryFailure = AgentMemorySettingsFailure;

std::unexpected<MemoryFailure> configReadInvalid() {
  return std::unexpected(MemoryFailure::responseInvalid(MemoryFailure::kConfigRead));
}
std::unexpected<MemoryFailure> configWriteInvalid() {
  return std::unexpected(MemoryFailure::responseInvalid(MemoryFailure::kConfigWrite));
}

const VadedJSONObject* nonEmptyObject(const VadedJSONValue* value) {
  const VadedJSONObject* object = value ? value->ifObject() : nullptr;
  return object && !object->empty() ? object : nullptr;
}

const VadedJSONValue* member(const VadedJSONObject& object, std::string_view name) {
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &found->second;
}

// "memories"."disable_on_external_context" negated; absent or null anywhere on the way is true.
std::expected<bool, MemoryFailure> allowsExternalContext(const VadedJSONObject& config) {
  const VadedJSONValue* memories = member(config, "memories");
  if (memories == nullptr || memories->isNull()) return true;
  const VadedJSONObject* table = memories->ifObject();
  if (table == nullptr) return configReadInvalid();
  const VadedJSONValue* disable = member(*table, "disable_on_external_context");
  if (disable == nullptr || disable->isNull()) return true;
  if (const bool* flag = disable->ifBool()) return !*flag;
  return configReadInvalid();
}

bool isUserLayer(const VadedJSONValue& layer) {
  const VadedJSONObject* object = nonEmptyObject(&layer);
  if (object == nullptr) return false;
  const VadedJSONObject* name = nonEmptyObject(member(*object, "name"));
  const VadedJSONValue* type = name ? member(*name, "type") : nullptr;
  return type && type->ifString() && *type->ifString() == "user";
}

}  // namespace

std::expected<AgentMemorySettingsSnapshot, AgentMemorySettingsFailure> parseMemorySettingsSnapshot(
    const VadedJSONValue& answer, std::string_view expectedFile) {
  const VadedJSONObject* root = nonEmptyObject(&answer);
  const VadedJSONValue* configValue = root ? member(*root, "config") : nullptr;
  const VadedJSONObject* config = configValue ? configValue->ifObject() : nullptr;
  if (config == nullptr) return configReadInvalid();
  const VadedJSONValue* features = member(*config, "features");
  const VadedJSONValue* memories = features && features->ifObject() ? member(*features->ifObject(), "memories") : nullptr;
  const bool* isEnabled = memories ? memories->ifBool() : nullptr;
  if (isEnabled == nullptr) return configReadInvalid();
  const VadedJSONValue* layersValue = member(*root, "layers");
  const VadedJSONArray* layers = layersValue ? layersValue->ifArray() : nullptr;
  if (layers == nullptr) return configReadInvalid();
  const auto allows = allowsExternalContext(*config);
  if (!allows) return std::unexpected(allows.error());

  const std::string expectedPath = standardizedFilePath(expectedFile);
  const VadedJSONValue* userLayer = nullptr;
  for (const VadedJSONValue& layer : *layers) {
    if (isUserLayer(layer)) {
      userLayer = &layer;
      break;
    }
  }
  if (userLayer == nullptr) return std::unexpected(MemoryFailure::userLayerUnavailable());
  const VadedJSONObject& name = *userLayer->find("name")->ifObject();
  const VadedJSONValue* file = member(name, "file");
  const VadedJSONValue* profile = member(name, "profile");
  const VadedJSONValue* version = member(*userLayer->ifObject(), "version");
  const bool acceptable = file && file->ifString() && (profile == nullptr || profile->isNull()) && version &&
                          version->ifString() && !version->ifString()->empty() &&
                          standardizedFilePath(*file->ifString()) == expectedPath;
  if (!acceptable) return std::unexpected(MemoryFailure::unexpectedConfigFile());
  return AgentMemorySettingsSnapshot{*isEnabled, *allows, expectedPath, *version->ifString()};
}

std::expected<bool, AgentMemorySettingsFailure> parseMemoryConfigWriteStatus(const VadedJSONValue& answer,
                                                                             std::string_view writtenFile) {
  const VadedJSONObject* root = nonEmptyObject(&answer);
  if (root == nullptr) return configWriteInvalid();
  const VadedJSONValue* version = member(*root, "version");
  if (!version || !version->ifString() || version->ifString()->empty()) return configWriteInvalid();
  const VadedJSONValue* filePath = member(*root, "filePath");
  if (!filePath || !filePath->ifString() ||
      standardizedFilePath(*filePath->ifString()) != standardizedFilePath(writtenFile)) {
    return configWriteInvalid();
  }
  const VadedJSONValue* status = member(*root, "status");
  const std::string* statusText = status ? status->ifString() : nullptr;
  if (statusText != nullptr && *statusText == "ok") return false;
  if (statusText != nullptr && *statusText == "okOverridden") return true;
  return configWriteInvalid();
}

}  // namespace wayfern
