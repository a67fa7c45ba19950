#pragma once
// One image a program returns (a page screenshot): captured during the call under a reference scoped to
// that call, it stands in the program's final value as a placeholder and leaves the provider as an image
// item of the tool result.
#include <cstdint>
#include <string>
#include <vector>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

struct BrowserProgramImageContent {
  std::string reference;  // the imageRef the program received
  std::string mimeType;
  std::vector<std::uint8_t> data;  // the image file's bytes
  std::int64_t width = 0;
  std::int64_t height = 0;

  // What stands in the final value for the image at `index` of the tool result's image list: its type,
  // position, MIME type, byte count and size, never its reference or bytes.
  static BrowserProgramJSONValue placeholder(const BrowserProgramImageContent& image, std::int64_t index);

  friend bool operator==(const BrowserProgramImageContent&, const BrowserProgramImageContent&) = default;
};

}  // namespace browser_provider
