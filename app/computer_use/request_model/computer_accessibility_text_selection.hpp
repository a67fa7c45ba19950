#pragma once
// Evidence records accessibility results and failures embed: the selection state of one element as
// read, and a scroll region that was examined.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/request_model/computer_bounds.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// In the units the accessibility interface reports (UTF-16 code units).
struct ComputerAccessibilityTextRange {
  std::int64_t location = 0;
  std::int64_t length = 0;
  friend bool operator==(const ComputerAccessibilityTextRange&, const ComputerAccessibilityTextRange&) = default;
};

struct ComputerAccessibilityTextSelection {
  std::optional<std::string> text;
  bool textTruncated = false;
  std::optional<ComputerAccessibilityTextRange> range;
  std::optional<std::vector<ComputerAccessibilityTextRange>> ranges;

  // "selectedText", "selectedTextTruncated" (only true), "selectedTextRanges", "selectedTextRange",
  // each when present; keys already there are replaced.
  void appendJSONFields(foundation::JsonObject& object) const;
  friend bool operator==(const ComputerAccessibilityTextSelection&, const ComputerAccessibilityTextSelection&) = default;
};

struct ComputerAccessibilityScrollRegionEvidence {
  std::string elementID;
  std::string role;
  ComputerWindowLocalBounds bounds;

  foundation::Json jsonValue() const;  // {"elementId", "role", "bounds"}
  friend bool operator==(const ComputerAccessibilityScrollRegionEvidence&,
                         const ComputerAccessibilityScrollRegionEvidence&) = default;
};

}  // namespace wayfern
