#pragma once
// Pointer input in one window of another application: moves, clicks, presses, drags and scrolls,
// decoded strictly from the model's arguments.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/request_model/computer_accessibility_vocabulary.hpp"
#include "app/computer_use/request_model/computer_element_reference.hpp"
#include "app/computer_use/request_model/computer_input_decoding_failure.hpp"
#include "app/computer_use/request_model/computer_keyboard_request.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerPointerButton, left, right, middle)
FOUNDATION_NAMED_ENUM(ComputerPointerDelivery, backgroundPreferred, backgroundOnly, foregroundOnly)
FOUNDATION_NAMED_ENUM(ComputerPointerResolvedDelivery, background, foreground)
FOUNDATION_NAMED_ENUM(ComputerPointerOperation, move, click, doubleClick, rightClick, middleClick, repeatClick, press,
                      drag, scroll)

// An element an action is aimed at instead of its point: the pointer executor finds the element again
// (exactly) and uses its centre.
struct ComputerPointerElementTarget {
  std::string reference;  // the element id or alias, for failures
  ComputerElementReferenceDescriptor descriptor;
  friend bool operator==(const ComputerPointerElementTarget&, const ComputerPointerElementTarget&) = default;
};

// How far an element scroll goes: `pages` of the element's extent (at least 100 points) that way.
struct ComputerPointerElementScroll {
  ComputerAccessibilityPageScrollDirection direction = ComputerAccessibilityPageScrollDirection::down;
  double pages = 1;
  friend bool operator==(const ComputerPointerElementScroll&, const ComputerPointerElementScroll&) = default;
};

struct ComputerPointerAction {
  FOUNDATION_NAMED_NESTED_ENUM(Case, move, click, press, drag, scroll);
  Case kind = Case::move;
  ComputerPointerPoint point;  // every case but drag
  ComputerPointerButton button = ComputerPointerButton::left;  // click, press
  std::int64_t count = 1;                                      // click: 1 to 3
  std::int64_t durationMilliseconds = 0;                       // press: 1 to 5,000; drag: 0 to 5,000
  ComputerPointerPoint from;                                   // drag
  ComputerPointerPoint to;                                     // drag
  std::optional<std::uint32_t> destinationWindowID;            // drag: another window the drag ends in
  std::int32_t deltaX = 0;                                     // scroll
  std::int32_t deltaY = 0;
  std::optional<ComputerPointerElementTarget> elementTarget;   // move, click: aimed at the element

  ComputerPointerOperation operation() const;
  friend bool operator==(const ComputerPointerAction&, const ComputerPointerAction&) = default;
};

struct ComputerPointerRequest {
  static constexpr std::size_t kMaximumActionCount = 16;

  std::uint32_t windowID = 0;
  std::optional<ComputerPointerDelivery> delivery;  // absent: the executor's default, "defaultBackground"
  std::vector<ComputerPointerAction> actions;
  // With one scroll aimed at an element: its deltas come from the element's extent.
  std::optional<ComputerPointerElementScroll> elementScroll = std::nullopt;
  // The computer program the request serves, set by its caller (never decoded): its background
  // leases stay with the program until it ends.
  std::optional<foundation::Uuid> programID = std::nullopt;

  static std::expected<ComputerPointerRequest, ComputerPointerRequestDecodingFailure> decode(const foundation::Json& arguments);
  friend bool operator==(const ComputerPointerRequest&, const ComputerPointerRequest&) = default;
};

}  // namespace wayfern
