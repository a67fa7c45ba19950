#include "browser_provider/mcp/browser_program_tool_result.hpp"

#include <string>
#include <utility>

#include "foundation/text/base64.hpp"

namespace browser_provider {

namespace {

constexpr std::string_view kStructuredSummary = "Browser program completed; the bounded result is in structuredContent.";
constexpr std::string_view kImageSummary =
    "Browser program completed with returned image content; the bounded JSON result exceeded the text preview limit.";

foundation::Json textItem(std::string text) {
  return foundation::JsonObject{{"text", std::move(text)}, {"type", "text"}};
}

}  // namespace

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> renderToolResult(
    const BrowserProgramJSONValue& finalValue, const std::vector<BrowserProgramImageContent>& images) {
  std::optional<std::string> encoded = encodedData(finalValue);
  if (!encoded) return std::unexpected(BrowserProgramFailure::workerProtocolViolation("non-finite JSON number"));
  std::string preview = encoded->size() <= kMaximumToolResultPreviewBytes
                            ? std::move(*encoded)
                            : std::string(images.empty() ? kStructuredSummary : kImageSummary);
  foundation::JsonArray content{textItem(std::move(preview))};
  for (const BrowserProgramImageContent& image : images) {
    content.push_back(foundation::JsonObject{
        {"data", foundation::base64Encode(image.data)}, {"mimeType", image.mimeType}, {"type", "image"}});
  }
  foundation::JsonObject result{{"content", std::move(content)}, {"isError", false}};
  if (images.empty()) result.emplace("structuredContent", finalValue);
  return foundation::Json(std::move(result));
}

BrowserProgramJSONValue renderToolFailure(const BrowserProgramFailure& failure) {
  return foundation::Json(foundation::JsonObject{{"content", foundation::JsonArray{textItem(failure.code())}},
                                                 {"isError", true},
                                                 {"structuredContent", failure.evidenceJSON()}});
}

}  // namespace browser_provider
