#include "browser_provider/values/tool_call/browser_program_image_content.hpp"

namespace browser_provider {

BrowserProgramJSONValue BrowserProgramImageContent::placeholder(const BrowserProgramImageContent& image,
                                                                std::int64_t index) {
  return foundation::Json(foundation::JsonObject{
      {"decodedBytes", static_cast<std::int64_t>(image.data.size())},
      {"height", image.height},
      {"index", index},
      {"mimeType", image.mimeType},
      {"type", "image"},
      {"width", image.width},
  });
}

}  // namespace browser_provider
