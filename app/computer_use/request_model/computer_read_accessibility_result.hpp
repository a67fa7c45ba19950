#pragma once
// What a read of chosen elements returns: the elements with their subtrees, the requested elements
// that were not read, and one answer per field page.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/request_model/computer_accessibility_capabilities.hpp"
#include "app/computer_use/request_model/computer_accessibility_fingerprints.hpp"
#include "app/computer_use/request_model/computer_accessibility_text_selection.hpp"
#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/request_model/computer_element_reference.hpp"
#include "app/computer_use/request_model/computer_read_accessibility_request.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerAccessibilityReadItemFailure, elementUnavailable, elementResolutionIncomplete,
                      attributeUnavailable, offsetOutOfRange, fieldChanged)

struct ComputerAccessibilityReadElement {
  std::optional<std::string> id;
  std::optional<ComputerAccessibilityElementSignature> signature;  // never rendered
  std::optional<ComputerAccessibilityCapabilities> capabilities;
  std::optional<std::int64_t> requestIndex;
  std::string description;
  bool detailsTruncated = false;
  std::optional<ComputerAccessibilityTextSelection> textSelection;
  std::optional<bool> focused;
  std::optional<bool> selected;
  std::optional<ComputerWindowLocalBounds> bounds;
  std::vector<ComputerAccessibilityReadElement> children;
  std::optional<foundation::Json> nativeValueEvidence;
  std::optional<std::string> url;

  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerAccessibilityReadElement&, const ComputerAccessibilityReadElement&) = default;
};

struct ComputerAccessibilityUnresolvedElement {
  std::string id;
  std::int64_t requestIndex = 0;
  ComputerAccessibilityReadItemFailure failure = ComputerAccessibilityReadItemFailure::elementUnavailable;
  friend bool operator==(const ComputerAccessibilityUnresolvedElement&, const ComputerAccessibilityUnresolvedElement&) = default;
};

struct ComputerAccessibilityFieldReadResult {
  std::string id;
  ComputerAccessibilityTextField field = ComputerAccessibilityTextField::value;
  std::optional<ComputerAccessibilityReadItemFailure> failure;  // the failure case when present
  std::int64_t offset = 0;           // value
  std::string content;               // value
  std::optional<std::int64_t> totalCharacters;  // always for a value, when known for a failure
  std::optional<std::int64_t> nextOffset;       // value
  std::optional<ComputerAccessibilityContentRevision> contentRevision;  // always for a value, when known for a failure
  bool truncated = false;            // value

  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerAccessibilityFieldReadResult&, const ComputerAccessibilityFieldReadResult&) = default;
};

struct ComputerReadAccessibilityResult {
  std::uint32_t windowID = 0;
  std::vector<ComputerAccessibilityReadElement> elements;
  std::vector<ComputerAccessibilityUnresolvedElement> unresolved;
  std::vector<ComputerAccessibilityFieldReadResult> fields;
  bool treeTruncated = false;
  std::map<std::string, ComputerElementReferenceDescriptor, std::less<>> currentElementDescriptors;  // not rendered

  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerReadAccessibilityResult&, const ComputerReadAccessibilityResult&) = default;
};

}  // namespace wayfern
