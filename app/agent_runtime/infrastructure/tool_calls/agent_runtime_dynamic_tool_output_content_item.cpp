#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_output_content_item.hpp"

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

using Item = AgentRuntimeDynamicToolOutputContentItem;

Item Item::inputText(std::string text) { return {Case::inputText, std::move(text)}; }
Item Item::inputImage(std::string imageURL) { return {Case::inputImage, std::move(imageURL)}; }
Item Item::inputAudio(std::string audioURL) { return {Case::inputAudio, std::move(audioURL)}; }

VadedJSONValue Item::jsonValue() const {
  switch (kind_) {
    case Case::inputText: return VadedJSONObject{{"type", "inputText"}, {"text", value_}};
    case Case::inputImage: return VadedJSONObject{{"type", "inputImage"}, {"imageUrl", value_}};
    case Case::inputAudio: return VadedJSONObject{{"type", "inputAudio"}, {"audioUrl", value_}};
  }
  foundation::contractViolation("a dynamic tool output content item of no known case");
}

}  // namespace wayfern
