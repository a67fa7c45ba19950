#pragma once
// A request to select a text inside an element, or to put the caret before or after it, located by the
// text itself and optional text around it; and the whitespace-collapsed view of an element's text
// through which it is found the way it reads on screen.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// A range in UTF-16 code units.
struct ComputerTextUnitRange {
  std::int64_t location = 0;
  std::int64_t length = 0;
  friend bool operator==(const ComputerTextUnitRange&, const ComputerTextUnitRange&) = default;
};

struct ComputerTextSelection {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, text, cursor_before, cursor_after);
  static constexpr std::size_t kMaximumUTF16Units = 65536;

  std::string text;
  std::optional<std::string> prefix;
  std::optional<std::string> suffix;
  Kind kind = Kind::text;

  // "text" (required, 1 to 65,536 UTF-16 units), "prefix" and "suffix" (at most 65,536 units each, may be
  // empty), "selectionType" ("text" when absent). Other keys are not looked at.
  static std::optional<ComputerTextSelection> fromJSONObject(const foundation::JsonObject& object);

  // At most two ranges of the element text where the selection stands: first through the visible text,
  // mapped back, then, when that finds nothing, in the element text itself.
  std::vector<ComputerTextUnitRange> matchRanges(std::string_view elementText) const;

  friend bool operator==(const ComputerTextSelection&, const ComputerTextSelection&) = default;
};

struct ComputerVisibleTextMapping {
  struct Segment {
    ComputerTextUnitRange visible;
    ComputerTextUnitRange source;
    friend bool operator==(const Segment&, const Segment&) = default;
  };

  std::u16string text;  // runs of non-white-space joined by single spaces
  std::vector<Segment> segments;

  static ComputerVisibleTextMapping of(std::u16string_view source);
  // The source range a visible range stands for; nothing when it does not lie on the segments.
  std::optional<ComputerTextUnitRange> sourceRange(ComputerTextUnitRange visible) const;
};

}  // namespace wayfern
