#include "app/agent_runtime/process/model_catalog/vaded_model_instruction_template.hpp"

#include <utility>

namespace wayfern {
namespace {

constexpr std::string_view kTemplateKey = "instructions_template";
constexpr std::string_view kVariablesKey = "instructions_variables";

foundation::Json variablesJSON(const std::map<std::string, std::string>& variables) {
  foundation::JsonObject object;
  for (const auto& [name, value] : variables) object.emplace(name, value);
  return foundation::Json(std::move(object));
}

foundation::Decoded<std::map<std::string, std::string>> decodeVariables(const foundation::Json& json) {
  const foundation::JsonObject* object = json.ifObject();
  if (!object) {
    return std::unexpected(foundation::typeMismatch("Expected to decode Dictionary but found " +
                                                    std::string(foundation::kindName(json.kind())) + " instead."));
  }
  std::map<std::string, std::string> variables;
  for (const auto& [name, value] : *object) {
    auto text = foundation::decodeJSON<std::string>(value);
    if (!text) return std::unexpected(foundation::insideKey(std::move(text).error(), name));
    variables.emplace(name, std::move(*text));
  }
  return variables;
}

}  // namespace

foundation::Json toJSON(const VadedModelInstructionTemplate& instructionTemplate) {
  foundation::JsonObjectWriter writer;
  writer.set(std::string(kTemplateKey), instructionTemplate.instructionsTemplate);
  if (instructionTemplate.instructionsVariables) {
    writer.set(std::string(kVariablesKey), variablesJSON(*instructionTemplate.instructionsVariables));
  }
  return writer.done();
}

foundation::Decoded<VadedModelInstructionTemplate> fromJSON(const foundation::Json& json,
                                                            foundation::JsonTag<VadedModelInstructionTemplate>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(instructionsTemplate, reader.required<std::string>(kTemplateKey));
  FOUNDATION_TRY(variablesValue, reader.optional<foundation::Json>(kVariablesKey));
  VadedModelInstructionTemplate result{std::move(instructionsTemplate), std::nullopt};
  if (variablesValue) {
    auto variables = decodeVariables(*variablesValue);
    if (!variables) return std::unexpected(foundation::insideKey(std::move(variables).error(), kVariablesKey));
    result.instructionsVariables = std::move(*variables);
  }
  return result;
}

}  // namespace wayfern
