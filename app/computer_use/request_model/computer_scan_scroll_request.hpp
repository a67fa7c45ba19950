#pragma once
// Read a scrollable region of a window page by page: the region, the budget of scrolls and time, and a
// cursor to continue an earlier scan.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/computer_use/request_model/computer_accessibility_element_id.hpp"
#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/request_model/computer_pointer_request.hpp"
#include "app/computer_use/request_model/computer_search_vocabulary.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ComputerScanScrollPointerRegion {
  ComputerWindowLocalBounds bounds;
  ComputerPointerPoint point;  // inside the bounds, edges included
  ComputerPointerDelivery delivery = ComputerPointerDelivery::backgroundOnly;  // never backgroundPreferred
  friend bool operator==(const ComputerScanScrollPointerRegion&, const ComputerScanScrollPointerRegion&) = default;
};

// An accessibility element, or a rectangle scrolled with pointer events.
using ComputerScanScrollRegion = std::variant<ComputerScanScrollPointerRegion, ComputerAccessibilityElementID>;

struct ComputerScanScrollRequestDecodingFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, unknownFields, expectedObject, missingWindowID, invalidWindowID, missingDirection,
                               invalidDirection, missingRegion, invalidRegion, invalidBatchOptions,
                               invalidMaximumScrolls);
  Case kind = Case::expectedObject;
  std::vector<std::string> fields;  // unknownFields

  std::string_view code() const;
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerScanScrollRequestDecodingFailure&, const ComputerScanScrollRequestDecodingFailure&) = default;
};

struct ComputerScanScrollRequest {
  std::uint32_t windowID = 0;
  ComputerSearchDirection direction = ComputerSearchDirection::down;
  ComputerScanScrollRegion region;
  std::int64_t maximumScrolls = 15;            // 0 to 100
  std::string source = "accessibility";        // "ocr", "accessibility" or "combined"
  std::int64_t timeoutMilliseconds = 15000;    // 250 to 60,000
  std::optional<std::string> continuation;     // 1 to 100 characters
  std::optional<ComputerAccessibilityElementID> startAt;  // accessibility regions without a continuation only

  static std::expected<ComputerScanScrollRequest, ComputerScanScrollRequestDecodingFailure> decode(const foundation::Json& arguments);
};

}  // namespace wayfern
