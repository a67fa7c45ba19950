#pragma once
// Turns a tab's DevTools accessibility tree and DOM snapshot, untrusted JSON both, into the page
// inspection result within fixed budgets. Every member used is checked; the first violation ends the
// capture with its component and evidence, and nothing partial is returned. It keeps no state.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "browser_provider/page_inspect/projector/page_inspect_model.hpp"
#include "browser_provider/page_state/browser_page_revision.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

class CorvaneZurireviPageSnapshotProjector {
 public:
  template <class T>
  using Result = std::expected<T, BrowserProgramFailure>;
  using LayoutBounds = std::unordered_map<std::int64_t, PageInspectBounds>;
  using NodeNames = std::unordered_map<std::int64_t, std::string>;

  // DOM snapshot reading.
  static Result<std::vector<std::string>> readStringTable(const foundation::Json& snapshot);
  // The document of the main frame `mainFrameID`, pointing into `snapshot`; another URL than `mainFrameURL`
  // means the document changed after the frame tree was read.
  static Result<PageInspectDocument> readMainFrameDocument(const foundation::Json& snapshot,
                                                           const std::vector<std::string>& strings,
                                                           std::string_view mainFrameID,
                                                           std::string_view mainFrameURL);
  // Backend DOM node id to the union of its layout boxes; failures name `component`.
  static Result<LayoutBounds> readLayoutBounds(const foundation::JsonObject& document, const std::string& component);
  static Result<PageInspectBounds> readBoundsEntry(const foundation::Json& entry, const std::string& component);
  // Backend DOM node id to tag name; any malformation gives no names at all, never a failure.
  static NodeNames readNodeNames(const foundation::JsonObject& document, const std::vector<std::string>& strings);
  static PageInspectCredentialInputs readCredentialInputs(const foundation::JsonObject& document,
                                                          const std::vector<std::string>& strings);

  // Accessibility node projection.
  // The tree's nodes, moved out of it: a capture's thousands of nodes are never copied.
  static Result<std::vector<foundation::Json>> readAXNodes(foundation::Json accessibilityTree);
  // The nodes with each repeated one dropped, kept in place in their received order.
  static Result<std::vector<foundation::Json>> uniqueAXNodes(std::vector<foundation::Json> nodes);
  // Every node not ignored, at most 500 per parent; adds siblingElementLimit when some were left out. The
  // value texts of credential inputs are withheld.
  static Result<std::vector<PageInspectNode>> projectNodes(const std::vector<foundation::Json>& uniqueNodes,
                                                           const LayoutBounds& bounds, const NodeNames& tagNames,
                                                           const PageInspectCredentialInputs& credentials,
                                                           PageInspectTruncation& truncation);
  static Result<PageInspectNode> makeNode(const foundation::Json& node, const LayoutBounds& bounds,
                                          const NodeNames& tagNames,
                                          PageInspectWithholding withholding = PageInspectWithholding::none);
  static Result<std::vector<std::string>> nodeStates(const foundation::Json* properties);
  static Result<std::optional<std::string>> stateText(std::string_view name, const foundation::Json& value);
  static std::optional<std::string> scalarText(const foundation::Json& value);
  // The longest prefix of at most `bytes` bytes that ends on a whole UTF-8 character.
  static std::string utf8Prefix(std::string_view text, std::int64_t bytes);

  // Result and transport budget.
  static foundation::JsonObject semanticObject(const PageInspectNode& node);
  static foundation::Json boundsJSON(const PageInspectBounds& bounds);
  // The longest prefix of `nodes` whose result fits 917,504 bytes: the whole list with the reasons as they
  // are, else the longest proper prefix with transportByteLimit added (found by halving the range).
  static Result<std::vector<PageInspectNode>> fitTransportBudget(const BrowserPageTarget& target,
                                                                 const std::string& documentURL,
                                                                 const std::string& documentTitle,
                                                                 std::int64_t sourceNodeCount,
                                                                 std::vector<PageInspectNode> nodes,
                                                                 PageInspectTruncation& truncation);
  static foundation::JsonObject resultJSON(const BrowserPageTarget& target,
                                           const BrowserPageRevisionProjection& projection,
                                           const std::string& documentURL, const std::string& documentTitle,
                                           std::int64_t sourceNodeCount, const std::vector<PageInspectNode>& nodes,
                                           const PageInspectTruncation& truncation);
  // The encoded length of a result: its compact UTF-8 text's bytes.
  static Result<std::int64_t> encodedResultBytes(const foundation::Json& result);
};

}  // namespace browser_provider
