#pragma once
// One accessibility batch: up to 32 operations on elements of one window, run in order with a pause
// between two, decoded strictly from the model's arguments.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/request_model/computer_accessibility_action_name.hpp"
#include "app/computer_use/request_model/computer_accessibility_attribute_value.hpp"
#include "app/computer_use/request_model/computer_accessibility_element_id.hpp"
#include "app/computer_use/request_model/computer_accessibility_fingerprints.hpp"
#include "app/computer_use/request_model/computer_accessibility_request_decoding_failure.hpp"
#include "app/computer_use/request_model/computer_accessibility_vocabulary.hpp"
#include "app/computer_use/request_model/computer_element_reference.hpp"
#include "app/computer_use/request_model/computer_text_selection.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerAccessibilityActionOperation, performAction, reveal, scrollByPage, setAttribute, setValue,
                      selectText)

struct ComputerAccessibilityActionTarget {
  struct Direct {
    ComputerAccessibilityElementID elementID;
    ComputerAccessibilityElementSignature signature;
    friend bool operator==(const Direct&, const Direct&) = default;
  };
  struct Alias {
    std::string text;  // "e12"
    friend bool operator==(const Alias&, const Alias&) = default;
  };
  std::variant<Direct, Alias> form;
  friend bool operator==(const ComputerAccessibilityActionTarget&, const ComputerAccessibilityActionTarget&) = default;
};

struct ComputerAccessibilityAction {
  ComputerAccessibilityAction(ComputerAccessibilityActionTarget aimedAt, ComputerAccessibilityActionOperation kind)
      : target(std::move(aimedAt)), operation(kind) {}

  ComputerAccessibilityActionTarget target;
  ComputerAccessibilityActionOperation operation = ComputerAccessibilityActionOperation::reveal;
  std::optional<ComputerAccessibilityActionName> actionName;                 // performAction
  std::optional<ComputerAccessibilityPageScrollDirection> pageScrollDirection;  // scrollByPage
  std::optional<ComputerAccessibilityScrollMethod> scrollMethod;             // never set by the decoder
  std::optional<std::string> attributeName;                                 // setAttribute, setValue ("AXValue")
  std::optional<ComputerAccessibilityAttributeValue> value;                 // setAttribute, setValue
  std::optional<ComputerTextSelection> textSelection;                       // selectText
  // The live element an alias resolved to, never decoded: the executor finds it again by it first.
  std::optional<ComputerRetainedElementIdentity> retainedIdentity;
  friend bool operator==(const ComputerAccessibilityAction&, const ComputerAccessibilityAction&) = default;
};

struct ComputerAccessibilityRequest {
  static constexpr std::size_t kMaximumActionCount = 32;
  static constexpr std::int64_t kMaximumInterActionDelayMilliseconds = 400;

  std::uint32_t windowID = 0;
  std::vector<ComputerAccessibilityAction> actions;
  std::int64_t interActionDelayMilliseconds = kMaximumInterActionDelayMilliseconds;

  static std::expected<ComputerAccessibilityRequest, ComputerAccessibilityRequestDecodingFailure> decode(
      const foundation::Json& arguments);
  friend bool operator==(const ComputerAccessibilityRequest&, const ComputerAccessibilityRequest&) = default;
};

std::expected<ComputerAccessibilityAction, ComputerAccessibilityRequestDecodingFailure> decodeAccessibilityAction(
    const foundation::Json& arguments, std::int64_t index);

}  // namespace wayfern
