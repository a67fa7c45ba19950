#pragma once
// Read a window's accessibility tree, or search it when queries are given.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/request_model/computer_accessibility_element_id.hpp"
#include "app/computer_use/request_model/computer_search_vocabulary.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ComputerSearchQuery {
  std::string text;
  friend bool operator==(const ComputerSearchQuery&, const ComputerSearchQuery&) = default;
};

struct ComputerSearchRequest {
  std::uint32_t windowID = 0;
  std::vector<ComputerSearchQuery> queries;
  std::optional<ComputerAccessibilityElementID> scopeElementID;
  ComputerSearchDirection direction = ComputerSearchDirection::down;
  std::int64_t maximumScrolls = 0;
  friend bool operator==(const ComputerSearchRequest&, const ComputerSearchRequest&) = default;
};

struct ComputerInspectRequestDecodingFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, unknownFields, invalidQuery, expectedObject, missingWindowID, invalidWindowIDType,
                               invalidWindowID, invalidQueriesType, invalidQueryCount);
  Case kind = Case::expectedObject;
  std::vector<std::string> fields;  // unknownFields
  std::int64_t index = 0;           // invalidQuery

  static ComputerInspectRequestDecodingFailure of(Case kind);
  std::string_view code() const;
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerInspectRequestDecodingFailure&, const ComputerInspectRequestDecodingFailure&) = default;
};

struct ComputerInspectRequest {
  static constexpr std::size_t kMaximumQueryCount = 16;
  static constexpr std::size_t kMaximumQueryCharacters = 512;  // grapheme clusters

  std::uint32_t windowID = 0;
  std::optional<std::vector<std::string>> queries;  // present only when the caller gave "queries"
  std::optional<ComputerAccessibilityElementID> rootElementID;  // never from tool arguments

  static std::expected<ComputerInspectRequest, ComputerInspectRequestDecodingFailure> decode(const foundation::Json& arguments);
  // A search of the same window, down, without scrolling, for a request with queries.
  std::optional<ComputerSearchRequest> searchRequest() const;
  friend bool operator==(const ComputerInspectRequest&, const ComputerInspectRequest&) = default;
};

}  // namespace wayfern
