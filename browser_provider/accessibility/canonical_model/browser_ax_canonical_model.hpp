#pragma once
// The canonical accessibility model: one tab's accessibility tree across all of its frames, read from
// DevTools only and rendered in the provider's own shape. Plain values; the renderings write every
// integer as a double, every absent optional as null, and never fail.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

// One node a property points at.
struct BrowserAXCanonicalRelatedNode {
  std::int64_t targetIndex = -1;  // in the node list that holds the property; -1 outside the captured tree
  std::optional<std::string> text;
  std::optional<std::string> idref;

  // {"targetIndex", "text", "idref"}.
  BrowserProgramJSONValue jsonValue() const;
  friend bool operator==(const BrowserAXCanonicalRelatedNode&, const BrowserAXCanonicalRelatedNode&) = default;
};

// One accessibility property: never both a null value and no related nodes.
struct BrowserAXCanonicalProperty {
  BrowserProgramJSONValue value;
  std::vector<BrowserAXCanonicalRelatedNode> relatedNodes;

  // {"value", "relatedNodes"}.
  BrowserProgramJSONValue jsonValue() const;
  friend bool operator==(const BrowserAXCanonicalProperty&, const BrowserAXCanonicalProperty&) = default;
};

// Properties by their DevTools name.
using BrowserAXCanonicalProperties = std::map<std::string, BrowserAXCanonicalProperty, std::less<>>;

// The DOM facts of one node of a frame's document, as a DOM snapshot gives them.
struct BrowserAXCanonicalDOMMetadata {
  bool credential = false;                  // an input whose identifying attributes look like a credential
  std::optional<std::string> tagName;       // lower-cased node name ("input", "#text")
  std::optional<BrowserProgramJSONValue> bounds;  // [x, y, width, height] in the frame's viewport
  std::map<std::string, std::string, std::less<>> attributes;  // id, class, role, aria-description

  using ByBackendID = std::unordered_map<std::int64_t, BrowserAXCanonicalDOMMetadata>;
  // The metadata of the selected backend ids found in the document of `frameID` within a
  // DOMSnapshot.captureSnapshot result. Fails with `pageSnapshotInvalid` of "browser.ax.canonical.dom".
  static std::expected<ByBackendID, BrowserProgramFailure> read(const foundation::Json& snapshot,
                                                                std::string_view frameID,
                                                                const std::unordered_set<std::int64_t>& selected);

  friend bool operator==(const BrowserAXCanonicalDOMMetadata&, const BrowserAXCanonicalDOMMetadata&) = default;
};

// Where a node's accessible name came from.
FOUNDATION_NAMED_ENUM(BrowserAXCanonicalNameSource, contents, placeholder, relatedElement, attribute, value);

// One non-ignored accessibility node.
struct BrowserAXCanonicalNode {
  std::int64_t parentIndex = -1;  // in the same list; -1 for a root
  std::string nodeID;             // "<source key>:<frame id>:<accessibility node id>"
  BrowserProgramJSONValue role;
  BrowserProgramJSONValue chromeRole;
  BrowserProgramJSONValue name;  // null when absent or withheld
  std::optional<BrowserAXCanonicalNameSource> nameSource;
  BrowserProgramJSONValue description;  // null when absent or withheld
  BrowserProgramJSONValue value;        // null when absent or withheld
  BrowserAXCanonicalProperties properties;
  BrowserProgramJSONValue dom;  // the six-key DOM facts object, or null
  std::optional<std::int64_t> backendDOMNodeID;
  std::optional<std::string> targetID;  // the child target the frame was read from
  std::string frameID;
  std::optional<std::string> accessibilityNodeID;

  // Each property name mapped to the property's rendering.
  BrowserProgramJSONValue propertiesJSON() const;
  // The twelve rendered keys; `frameID` and `accessibilityNodeID` stay out.
  BrowserProgramJSONValue jsonValue() const;
  friend bool operator==(const BrowserAXCanonicalNode&, const BrowserAXCanonicalNode&) = default;
};

// The canonical nodes of one frame before the frames are joined; indices are local to `nodes`.
struct BrowserAXCanonicalDocument {
  std::string frameID;
  std::optional<std::string> parentFrameID;  // absent only for the top frame
  std::optional<std::int64_t> ownerBackendNodeID;
  std::string sourceTargetID;  // "tab:<tab id>" for the tab's own session, else the child target id
  std::vector<BrowserAXCanonicalNode> nodes;
  friend bool operator==(const BrowserAXCanonicalDocument&, const BrowserAXCanonicalDocument&) = default;
};

// One capture of a tab.
struct BrowserAXCanonicalCapture {
  std::string capturedAt;
  std::int64_t tabID = 0;
  std::optional<std::string> title;
  std::optional<std::string> url;
  bool active = false;
  std::vector<BrowserAXCanonicalNode> nodes;  // at most kBrowserAXCanonicalNodeBudget
  std::vector<std::string> warnings;

  // {"capturedAt", "tab": {"id", "title", "url", "active"}, "nodes", "warnings"}.
  BrowserProgramJSONValue jsonValue() const;
  friend bool operator==(const BrowserAXCanonicalCapture&, const BrowserAXCanonicalCapture&) = default;
};

// The most nodes one frame's tree and one whole capture may hold.
inline constexpr std::size_t kBrowserAXCanonicalNodeBudget = 100'000;

// The source key of a document read through the tab's own session: "tab:" and the tab id.
std::string browserAXCanonicalTabSourceKey(std::int64_t tabID);

// The properties in DevTools' own list shape, [{"name", "value": {"value"}}], related nodes dropped.
BrowserProgramJSONValue devToolsPropertyList(const BrowserAXCanonicalProperties& properties);

// The DOM facts object of a node: only "bounds" kept when its text is withheld.
BrowserProgramJSONValue browserAXCanonicalDOMFacts(const BrowserAXCanonicalDOMMetadata& metadata, bool withheld);

}  // namespace browser_provider
