#pragma once
// Read chosen elements of one window: elements by id, the subtree under one element, and pages of the
// text of single fields.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/request_model/computer_accessibility_element_id.hpp"
#include "app/computer_use/request_model/computer_accessibility_fingerprints.hpp"
#include "app/computer_use/request_model/computer_element_reference.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerAccessibilityTextField, title, value, description, help, content, selectedText)

struct ComputerAccessibilityFieldRead {
  ComputerAccessibilityElementID elementID;
  ComputerAccessibilityTextField field = ComputerAccessibilityTextField::value;
  std::optional<std::int64_t> offset;  // a character offset, or absent for the end of the field
  std::int64_t maximumCharacters = 1;  // 1 to 12,000
  std::optional<ComputerAccessibilityContentRevision> expectedRevision;  // never with the end offset
  friend bool operator==(const ComputerAccessibilityFieldRead&, const ComputerAccessibilityFieldRead&) = default;
};

struct ComputerReadAccessibilityRequestDecodingFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, unknownFields, invalidElementID, duplicateElementID, invalidFieldRead,
                               expectedObject, missingWindowID, invalidWindowID, missingTargets, invalidElementIDsType,
                               invalidElementCount, invalidSubtreeRootElementID, invalidFieldReadsType,
                               tooManyFieldReads, fieldReadTextBudgetExceeded);
  Case kind = Case::expectedObject;
  std::vector<std::string> fields;  // unknownFields
  std::int64_t index = 0;           // the element and field-read cases

  static ComputerReadAccessibilityRequestDecodingFailure of(Case kind, std::int64_t index = 0);
  std::string_view code() const;
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerReadAccessibilityRequestDecodingFailure&,
                         const ComputerReadAccessibilityRequestDecodingFailure&) = default;
};

struct ComputerReadAccessibilityRequest {
  static constexpr std::size_t kMaximumElementCount = 32;
  static constexpr std::size_t kMaximumFieldReadCount = 16;
  static constexpr std::int64_t kMaximumPageCharacters = 12000;
  static constexpr std::int64_t kFieldReadBudgetCharacters = 48000;

  std::uint32_t windowID = 0;
  std::vector<ComputerAccessibilityElementID> elementIDs;  // listed ids, then the subtree root, then field-read elements
  std::vector<ComputerAccessibilityFieldRead> fieldReads;
  std::optional<ComputerAccessibilityElementID> subtreeRootElementID;
  std::map<std::string, ComputerElementReferenceDescriptor, std::less<>> identityDescriptorsByElementID;  // filled later

  static std::expected<ComputerReadAccessibilityRequest, ComputerReadAccessibilityRequestDecodingFailure> decode(
      const foundation::Json& arguments);
};

}  // namespace wayfern
