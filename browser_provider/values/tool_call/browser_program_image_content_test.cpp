#include "browser_provider/values/tool_call/browser_program_image_content.hpp"

#include <gtest/gtest.h>

namespace browser_provider {
namespace {

TEST(BrowserProgramImageContentTest, PlaceholderNamesThePositionAndSizesButNeitherReferenceNorBytes) {
  struct PlaceholderCase {
    BrowserProgramImageContent image;
    std::int64_t index;
    std::string encoded;
  };
  const PlaceholderCase cases[] = {
      {{"img-1", "image/png", {1, 2, 3, 4}, 640, 480}, 0,
       R"({"decodedBytes":4,"height":480,"index":0,"mimeType":"image/png","type":"image","width":640})"},
      {{"img-2", "image/jpeg", {}, 1, 2}, 3,
       R"({"decodedBytes":0,"height":2,"index":3,"mimeType":"image/jpeg","type":"image","width":1})"},
  };
  for (const PlaceholderCase& testCase : cases) {
    const BrowserProgramJSONValue placeholder = BrowserProgramImageContent::placeholder(testCase.image, testCase.index);
    EXPECT_EQ(encodedData(placeholder), testCase.encoded);
    // Integers of the signed case, so they equal what a decoded placeholder holds.
    EXPECT_NE(placeholder.find("index")->ifInteger(), nullptr);
  }
}

}  // namespace
}  // namespace browser_provider
