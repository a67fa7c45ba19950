#include "app/computer_use/vision_codec/computer_vision_prepared_image.hpp"

namespace wayfern {

GatewayJSONValue ComputerVisionPreparedImage::inputImageItem(bool originalDetail) const {
  foundation::JsonObject item{{"type", "input_image"}, {"image_url", "data:" + mimeType + ";base64," + data}};
  if (originalDetail) item.emplace("detail", "original");
  return GatewayJSONValue(std::move(item));
}

GatewayJSONValue ComputerVisionPreparedImage::modelInputItems(std::string_view requestText,
                                                              const std::vector<ComputerVisionPreparedImage>& images) {
  foundation::JsonArray content;
  content.reserve(1 + 2 * images.size());
  content.emplace_back(foundation::JsonObject{{"type", "input_text"}, {"text", requestText}});
  for (std::size_t index = 0; index < images.size(); ++index) {
    const auto label = "Image " + std::to_string(index) + ": " + images[index].coordinateContext;
    content.emplace_back(foundation::JsonObject{{"type", "input_text"}, {"text", label}});
    content.push_back(images[index].inputImageItem(false));
  }
  foundation::JsonObject message{{"role", "user"}, {"content", GatewayJSONValue(std::move(content))}};
  return GatewayJSONValue(foundation::JsonArray{GatewayJSONValue(std::move(message))});
}

}  // namespace wayfern
