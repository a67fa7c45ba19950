#pragma once
// One item of a dynamic tool's answer to the model: text, or an image or audio reference.
#include <string>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

class AgentRuntimeDynamicToolOutputContentItem {
 public:
  enum class Case { inputText, inputImage, inputAudio };

  static AgentRuntimeDynamicToolOutputContentItem inputText(std::string text);
  static AgentRuntimeDynamicToolOutputContentItem inputImage(std::string imageURL);
  static AgentRuntimeDynamicToolOutputContentItem inputAudio(std::string audioURL);

  Case kind() const { return kind_; }
  // The text, image URL or audio URL, by case.
  const std::string& value() const { return value_; }

  // {"type": "inputText", "text": ...}, {"type": "inputImage", "imageUrl": ...},
  // {"type": "inputAudio", "audioUrl": ...}.
  VadedJSONValue jsonValue() const;

  friend bool operator==(const AgentRuntimeDynamicToolOutputContentItem&,
                         const AgentRuntimeDynamicToolOutputContentItem&) = default;

 private:
  AgentRuntimeDynamicToolOutputContentItem(Case kind, std::string value) : kind_(kind), value_(std::move(value)) {}
  Case kind_;
  std::string value_;
};

}  // namespace wayfern
