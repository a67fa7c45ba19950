#include "app/computer_use/request_model/computer_inspect_request.hpp"

#include "app/computer_use/request_model/computer_argument_checks.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {

using InspectDecodingFailure = ComputerInspectRequestDecodingFailure;

InspectDecodingFailure InspectDecodingFailure::of(Case kind) {
  InspectDecodingFailure failure;
  failure.kind = kind;
  return failure;
}

std::string_view InspectDecodingFailure::code() const {
  switch (kind) {
    case Case::missingWindowID: return "missingWindowId";
    case Case::invalidWindowIDType: return "invalidWindowIdType";
    case Case::invalidWindowID: return "invalidWindowId";
    default: return foundation::caseName(kind);
  }
}

foundation::Json InspectDecodingFailure::jsonValue() const {
  foundation::JsonObject object{{"error", code()}};
  if (kind == Case::unknownFields && !fields.empty()) object.emplace("fields", stringArrayJSON(fields));
  if (kind == Case::invalidQuery) object.emplace("queryIndex", index);
  return foundation::Json(std::move(object));
}

std::expected<ComputerInspectRequest, InspectDecodingFailure> ComputerInspectRequest::decode(const foundation::Json& arguments) {
  using Case = InspectDecodingFailure::Case;
  const auto* object = arguments.ifObject();
  if (object == nullptr) return std::unexpected(InspectDecodingFailure::of(Case::expectedObject));
  if (auto unknown = unknownFieldNames(*object, {"windowId", "queries"}); !unknown.empty()) {
    auto failure = InspectDecodingFailure::of(Case::unknownFields);
    failure.fields = std::move(unknown);
    return std::unexpected(std::move(failure));
  }
  const auto* windowValue = foundation::findMember(*object, "windowId");
  if (windowValue == nullptr) return std::unexpected(InspectDecodingFailure::of(Case::missingWindowID));
  if (windowValue->ifInteger() == nullptr && windowValue->ifUnsignedInteger() == nullptr) {
    return std::unexpected(InspectDecodingFailure::of(Case::invalidWindowIDType));
  }
  const auto window = windowNumber(windowValue);
  if (!window) return std::unexpected(InspectDecodingFailure::of(Case::invalidWindowID));
  ComputerInspectRequest request;
  request.windowID = *window;
  if (const auto* queriesValue = foundation::findMember(*object, "queries")) {
    const auto* queries = queriesValue->ifArray();
    if (queries == nullptr) return std::unexpected(InspectDecodingFailure::of(Case::invalidQueriesType));
    if (queries->empty() || queries->size() > kMaximumQueryCount) {
      return std::unexpected(InspectDecodingFailure::of(Case::invalidQueryCount));
    }
    std::vector<std::string> texts;
    for (std::size_t index = 0; index < queries->size(); ++index) {
      const auto* query = (*queries)[index].ifString();
      if (query == nullptr || foundation::text::isBlank(*query) ||
          foundation::text::graphemeCount(*query) > kMaximumQueryCharacters) {
        auto failure = InspectDecodingFailure::of(Case::invalidQuery);
        failure.index = static_cast<std::int64_t>(index);
        return std::unexpected(std::move(failure));
      }
      texts.push_back(*query);
    }
    request.queries = std::move(texts);
  }
  return request;
}

std::optional<ComputerSearchRequest> ComputerInspectRequest::searchRequest() const {
  if (!queries) return std::nullopt;
  ComputerSearchRequest search;
  search.windowID = windowID;
  for (const auto& query : *queries) search.queries.push_back(ComputerSearchQuery{query});
  return search;
}

}  // namespace wayfern
