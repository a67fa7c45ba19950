#pragma once
// What a successful accessibility batch reports, one record per operation that produced something.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/computer_use/request_model/computer_bounds.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerAccessibilityScrollOutcome, moved, atBoundary)

struct ComputerAccessibilityScrollResult {
  std::int64_t actionIndex = 0;
  ComputerAccessibilityScrollOutcome outcome = ComputerAccessibilityScrollOutcome::moved;
  std::optional<double> position;
  friend bool operator==(const ComputerAccessibilityScrollResult&, const ComputerAccessibilityScrollResult&) = default;
};

struct ComputerAccessibilityRevealedElement {
  std::int64_t actionIndex = 0;
  std::string elementID;
  ComputerWindowLocalBounds bounds;
  friend bool operator==(const ComputerAccessibilityRevealedElement&, const ComputerAccessibilityRevealedElement&) = default;
};

struct ComputerAccessibilityTextSelectionResult {
  FOUNDATION_NAMED_NESTED_ENUM(Visibility, visible, offscreen, unknown);
  std::int64_t actionIndex = 0;
  std::int64_t location = 0;  // UTF-16 code units
  std::int64_t length = 0;
  Visibility visibility = Visibility::unknown;
  bool scrollSubmitted = false;
  friend bool operator==(const ComputerAccessibilityTextSelectionResult&, const ComputerAccessibilityTextSelectionResult&) = default;
};

struct ComputerAccessibilityValueWriteResult {
  FOUNDATION_NAMED_NESTED_ENUM(FocusMethod, notRequired, accessibility, pointer);
  std::int64_t actionIndex = 0;
  FocusMethod focusMethod = FocusMethod::notRequired;
  std::optional<foundation::Json> valueVerification;
  friend bool operator==(const ComputerAccessibilityValueWriteResult&, const ComputerAccessibilityValueWriteResult&) = default;
};

struct ComputerAccessibilityResult {
  std::vector<ComputerAccessibilityScrollResult> scrolls;
  std::vector<ComputerAccessibilityRevealedElement> revealedElements;
  std::vector<ComputerAccessibilityValueWriteResult> valueWrites;
  std::vector<ComputerAccessibilityTextSelectionResult> textSelections;
  std::vector<std::int64_t> menuPreparations;  // operations before which the window was brought forward
  friend bool operator==(const ComputerAccessibilityResult&, const ComputerAccessibilityResult&) = default;
};

}  // namespace wayfern
