#include "app/agent_tools/image_generation/tool/executor/corvane_image_wire_records.hpp"

#include "foundation/json/json_text.hpp"

namespace wayfern {

foundation::Json toJSON(const CorvaneImageGenerationRequest& request) {
  return foundation::JsonObject{
      {"model", request.model}, {"prompt", request.prompt}, {"size", request.size}, {"n", request.numberOfImages}};
}

std::optional<CorvaneImageResponse> CorvaneImageResponse::decode(std::string_view body) {
  const auto json = foundation::readJson(body);
  if (!json) return std::nullopt;
  const auto* created = json->find("created");
  const auto* size = json->findString("size");
  const auto* data = json->find("data");
  const auto* outputFormat = json->findString("output_format");
  if (!created || !created->ifInteger() || !size || !data || !data->ifArray() || !outputFormat) return std::nullopt;
  CorvaneImageResponse response{*created->ifInteger(), *size, {}, *outputFormat};
  for (const auto& item : *data->ifArray()) {
    const auto* base64 = item.findString("b64_json");
    if (!base64) return std::nullopt;
    response.data.push_back({*base64});
  }
  return response;
}

}  // namespace wayfern
