#include "app/agent_tools/web_research/request/web_research_run_request.hpp"

#include "app/agent_tools/web_research/request/web_research_tool_description.hpp"
#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

using Kind = WebResearchRunRequest::Kind;

constexpr foundation::StringEnumTable<Kind, 10> kKindRawValues = {{
    {Kind::search, "search_query"},
    {Kind::images, "image_query"},
    {Kind::open, "open"},
    {Kind::click, "click"},
    {Kind::find, "find"},
    {Kind::screenshot, "screenshot"},
    {Kind::finance, "finance"},
    {Kind::weather, "weather"},
    {Kind::sports, "sports"},
    {Kind::time, "time"},
}};

constexpr std::string_view kSearchQueryLimitMessage = "search_query: maximum 4; four queries require medium or long";
constexpr std::string_view kOperationCountMessage = "operation count must be 1...16";

WebResearchRunRequest::ParseFailure invalid(std::string_view message) {
  return WebResearchRunRequest::Failure{std::string(message)};
}

}  // namespace

std::string_view webResearchKindRawValue(Kind kind) { return foundation::enumToString(kKindRawValues, kind); }

std::optional<Kind> webResearchKindFromRawValue(std::string_view rawValue) {
  return foundation::enumFromString(kKindRawValues, rawValue);
}

std::expected<WebResearchRunRequest, WebResearchRunRequest::ParseFailure> WebResearchRunRequest::parse(
    const foundation::Json& arguments, std::chrono::system_clock::time_point now) {
  if (auto failure = validateSchema(arguments, webResearchInputSchema(), "arguments")) {
    return std::unexpected(std::move(*failure));
  }
  WebResearchRunRequest request;
  if (const auto* length = arguments.findString("response_length")) request.responseLength = *length;
  for (const Kind kind : kKindOrder) {
    const auto* member = arguments.find(webResearchKindRawValue(kind));
    const auto* elements = member ? member->ifArray() : nullptr;
    if (!elements) continue;
    if (kind == Kind::search && (elements->size() > kMaximumSearchQueries ||
                                 (elements->size() == kMaximumSearchQueries && request.responseLength == "short"))) {
      return std::unexpected(invalid(kSearchQueryLimitMessage));
    }
    for (const auto& element : *elements) {
      // The schema admitted only objects as elements.
      const auto& object = *element.ifObject();
      if (auto failure = validateOperationArguments(kind, object, now)) return std::unexpected(std::move(*failure));
      request.operations.push_back({kind, object});
    }
  }
  if (request.operations.empty() || request.operations.size() > kMaximumOperations) {
    return std::unexpected(invalid(kOperationCountMessage));
  }
  return request;
}

std::string webResearchRunRequestFailureText(const WebResearchRunRequest::ParseFailure& failure) {
  if (const auto* request = std::get_if<WebResearchRunRequest::Failure>(&failure)) {
    return "invalidArguments: " + request->message;
  }
  return "invalidUTCOffset";
}

}  // namespace wayfern
