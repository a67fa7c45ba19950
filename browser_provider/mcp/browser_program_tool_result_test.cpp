#include "browser_provider/mcp/browser_program_tool_result.hpp"

#include <gtest/gtest.h>

#include <string>

#include "browser_provider/mcp/testing/mcp_server_harness.hpp"
#include "foundation/testing/repeated_text.hpp"

namespace browser_provider {
namespace {

// A string value whose JSON text has exactly `bytes` bytes.
BrowserProgramJSONValue valueOfEncodedSize(std::size_t bytes) {
  return foundation::Json(foundation::testing::repeatedPiece("v", bytes - 2));
}

BrowserProgramImageContent image(std::string reference, std::vector<std::uint8_t> data) {
  return {std::move(reference), "image/png", std::move(data), 4, 3};
}

TEST(BrowserProgramToolResultTest, PreviewIsTheJSONTextUpToItsLimitThenASummaryChosenByTheImages) {
  struct PreviewCase {
    const char* name;
    std::size_t encodedBytes;
    bool withImage;
    std::string preview;  // empty: the value's own text
  };
  const PreviewCase cases[] = {
      {"exactly the limit", kMaximumToolResultPreviewBytes, false, ""},
      {"one byte more", kMaximumToolResultPreviewBytes + 1, false,
       "Browser program completed; the bounded result is in structuredContent."},
      {"one byte more with an image", kMaximumToolResultPreviewBytes + 1, true,
       "Browser program completed with returned image content; the bounded JSON result exceeded the text preview limit."},
      {"small with an image", 10, true, ""},
  };
  for (const PreviewCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const BrowserProgramJSONValue value = valueOfEncodedSize(testCase.encodedBytes);
    std::vector<BrowserProgramImageContent> images;
    if (testCase.withImage) images.push_back(image("ref-1", {1, 2, 3}));
    const auto result = renderToolResult(value, images);
    ASSERT_TRUE(result.has_value());
    const foundation::JsonArray& content = *result->find("content")->ifArray();
    EXPECT_EQ(*content.front().findString("type"), "text");
    EXPECT_EQ(*content.front().findString("text"), testCase.preview.empty() ? *encodedData(value) : testCase.preview);
    EXPECT_EQ(content.size(), testCase.withImage ? 2u : 1u);
    // Structured content only without images, and then the whole value whatever the preview.
    const foundation::Json* structured = result->find("structuredContent");
    if (testCase.withImage) {
      EXPECT_EQ(structured, nullptr);
    } else {
      ASSERT_NE(structured, nullptr);
      EXPECT_TRUE(isEqual(*structured, value));
    }
    EXPECT_EQ(*result->find("isError"), foundation::Json(false));
  }
}

TEST(BrowserProgramToolResultTest, ImagesFollowTheTextInListOrderAsBase64WithTheirMIMEType) {
  const auto result = renderToolResult(foundation::Json(foundation::JsonArray{}),
                                       {image("ref-1", {0xFF, 0x00, 0x10}), image("ref-2", {})});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*encodedData(*result->find("content")),
            R"([{"text":"[]","type":"text"},{"data":"/wAQ","mimeType":"image/png","type":"image"},)"
            R"({"data":"","mimeType":"image/png","type":"image"}])");
}

TEST(BrowserProgramToolResultTest, AFailureIsItsCodeAndItsEvidence) {
  const BrowserProgramFailure failure = BrowserProgramFailure::resourceLimit(BrowserProgramResource::programBytes, 65'536);
  const BrowserProgramJSONValue result = renderToolFailure(failure);
  EXPECT_EQ(*encodedData(result), R"({"content":[{"text":"browserProgram.resourceLimit","type":"text"}],"isError":true,)"
                                  R"("structuredContent":)" + *encodedData(failure.evidenceJSON()) + "}");
}

TEST(BrowserProgramToolResultTest, ASuccessResponseOverTheOutgoingLimitIsAnsweredWithTheLimitsFailure) {
  mcp_testing::MCPServerHarness harness;
  harness.runner.script = [](std::string_view, const BrowserProgramToolCallContext&, const BrowserProgramRunHandlers&)
      -> std::expected<BrowserProgramRunResult, BrowserProgramFailure> {
    return BrowserProgramRunResult{valueOfEncodedSize(kMaximumMCPOutgoingMessageBytes), {}};
  };
  harness.startReady();
  harness.send(mcp_testing::callLine("1", "big"));
  const BrowserProgramFailure failure =
      BrowserProgramFailure::resourceLimit(BrowserProgramResource::mcpResponseBytes, kMaximumMCPOutgoingMessageBytes);
  EXPECT_EQ(harness.next(std::chrono::seconds(60)),
            R"({"id":1,"jsonrpc":"2.0","result":)" + *encodedData(renderToolFailure(failure)) + "}");
}

}  // namespace
}  // namespace browser_provider
