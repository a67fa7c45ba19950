#pragma once
// The instructions the runtime gives one model: a template and, for templates with placeholders,
// the values of its variables. Stored as {"instructions_template", "instructions_variables"}; the
// variables are written only when present.
#include <map>
#include <optional>
#include <string>

#include "foundation/json/json_coding.hpp"

namespace wayfern {

struct VadedModelInstructionTemplate {
  std::string instructionsTemplate;
  std::optional<std::map<std::string, std::string>> instructionsVariables;

  friend bool operator==(const VadedModelInstructionTemplate&, const VadedModelInstructionTemplate&) = default;
};

foundation::Json toJSON(const VadedModelInstructionTemplate& instructionTemplate);
foundation::Decoded<VadedModelInstructionTemplate> fromJSON(const foundation::Json& json,
                                                            foundation::JsonTag<VadedModelInstructionTemplate>);

}  // namespace wayfern
