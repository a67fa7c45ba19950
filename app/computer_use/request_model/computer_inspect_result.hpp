#pragma once
// A window's accessibility tree as inspected, with its coverage facts and its rendering for the model.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/request_model/computer_accessibility_fingerprints.hpp"
#include "app/computer_use/request_model/computer_accessibility_text_selection.hpp"
#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/request_model/computer_element_reference.hpp"
#include "app/computer_use/request_model/computer_search_vocabulary.hpp"
#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

struct ComputerInspectElement {
  std::optional<std::string> id;
  std::optional<ComputerAccessibilityElementSignature> signature;  // not rendered
  std::string description;
  bool detailsTruncated = false;
  std::optional<ComputerAccessibilityTextSelection> textSelection;
  std::optional<ComputerWindowLocalBounds> bounds;
  bool offscreen = false;  // the one visibility case, "offscreen"
  bool childrenTruncated = false;
  std::vector<ComputerInspectElement> children;
  std::optional<foundation::Json> nativeValueEvidence;
  std::optional<std::string> url;

  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerInspectElement&, const ComputerInspectElement&) = default;
};

struct ComputerInspectResult {
  std::uint32_t windowID = 0;
  std::vector<ComputerInspectElement> elements;
  bool truncated = false;
  std::map<std::string, ComputerElementReferenceDescriptor, std::less<>> referenceDescriptors;  // not rendered
  std::vector<std::uint32_t> relatedWindowIDs;
  std::optional<ComputerSearchCoverageStopReason> coverageStopReason;
  std::optional<foundation::Json> observationEvidence;

  // Distinct ids at any depth, ascending.
  std::vector<std::string> elementIDs() const;
  // A copy with every id the map holds replaced by its alias; everything else unchanged.
  ComputerInspectResult applyingAliases(const std::map<std::string, std::string, std::less<>>& aliases) const;
  foundation::Json jsonValue() const;
  // The text of `jsonValue()`, byte for byte, written without making the whole tree first: what the model
  // is sent. Fails only for a bound that is no finite number.
  std::expected<std::string, foundation::JsonWriteError> jsonText() const;
  // {"windowId", "status": "separateWindowNotRead", "nextStep": "await computer.getWindow(<id>).getAXState()"}
  static foundation::Json relatedWindowJSONValue(std::uint32_t windowID);
  friend bool operator==(const ComputerInspectResult&, const ComputerInspectResult&) = default;
};

}  // namespace wayfern
