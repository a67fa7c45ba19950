#include "browser_provider/page_state/page_revision_difference.hpp"

#include <algorithm>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

namespace {

foundation::Json differenceElement(const BrowserPageRevisionNode& node, std::string_view changeKind) {
  foundation::Json element = elementObject(node.semanticObject, node.elementReference);
  element.ifObject()->insert_or_assign("changeKind", std::string(changeKind));
  return element;
}

// Members with the same names compare in place; only objects whose names differ in bytes are copied for the
// comparison by canonical equivalence.
bool sameSemanticObject(const foundation::JsonObject& a, const foundation::JsonObject& b) {
  if (a.size() != b.size()) return false;
  for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
    if (left->first != right->first) return isEqual(foundation::Json(a), foundation::Json(b));
    if (!isEqual(left->second, right->second)) return false;
  }
  return true;
}

}  // namespace

foundation::Json elementObject(const foundation::JsonObject& semanticObject, const std::string& elementReference) {
  foundation::JsonObject element = semanticObject;
  element.insert_or_assign("elementRef", elementReference);
  return element;
}

BrowserPageRevisionDifference computeDifference(const BrowserPageRevisionState& previous,
                                                const std::unordered_map<std::string, BrowserPageRevisionNode>& nodes,
                                                const std::vector<std::string>& orderedIdentities) {
  BrowserPageRevisionDifference difference;
  for (const std::string& identity : orderedIdentities) {
    const BrowserPageRevisionNode& node = nodes.at(identity);
    const auto earlier = previous.nodes.find(identity);
    if (earlier == previous.nodes.end()) {
      difference.elements.push_back(differenceElement(node, "added"));
    } else if (!sameSemanticObject(earlier->second.semanticObject, node.semanticObject)) {
      difference.elements.push_back(differenceElement(node, "changed"));
    }
  }
  std::vector<const BrowserPageRevisionNode*> removed;
  for (const std::string& identity : previous.orderedIdentities) {
    if (!nodes.contains(identity)) removed.push_back(&previous.nodes.at(identity));
  }
  std::ranges::stable_sort(removed, {}, &BrowserPageRevisionNode::ordinal);
  std::int64_t runs = 0;
  for (std::size_t index = 0; index < removed.size(); ++index) {
    if (index == 0 || removed[index]->ordinal != removed[index - 1]->ordinal + 1) ++runs;
    difference.removedElementReferences.push_back(removed[index]->elementReference);
  }
  difference.lineCount = static_cast<std::int64_t>(difference.elements.size()) + runs;
  return difference;
}

}  // namespace browser_provider
