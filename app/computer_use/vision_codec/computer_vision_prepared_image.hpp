#pragma once
// One image as the vision model receives it, and the "input" list of a request: the request text, then
// each image after its label.
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"

namespace wayfern {

// The JSON the vision model's gateway is spoken in.
using GatewayJSONValue = foundation::Json;

struct ComputerVisionPreparedImage {
  std::string mimeType;
  std::string data;               // the image bytes in base64
  std::string coordinateContext;  // the image's label in the input list

  // {"type": "input_image", "image_url": "data:<mime type>;base64,<data>"}, with "detail": "original" when asked.
  GatewayJSONValue inputImageItem(bool originalDetail) const;

  // [{"role": "user", "content": [the request text, then "Image <i>: <context>" and the image for each
  // image]}]. Images are numbered from 0, as the program's own list of images and the source indices
  // in its results count them.
  static GatewayJSONValue modelInputItems(std::string_view requestText,
                                          const std::vector<ComputerVisionPreparedImage>& images);

  friend bool operator==(const ComputerVisionPreparedImage&, const ComputerVisionPreparedImage&) = default;
};

}  // namespace wayfern
