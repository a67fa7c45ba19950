// Which inputs of the main-frame document hold credentials or contact details, read from the DOM snapshot's
// tag names and attributes, and which accessibility nodes show their values. Unreadable data withholds
// more, never less.
#include <queue>
#include <string_view>

#include "browser_provider/accessibility/canonical_model/credential_field_pattern.hpp"
#include "browser_provider/page_inspect/projector/corvane_zurirevi_page_snapshot_projector.hpp"
#include "browser_provider/page_inspect/projector/credential_withholding.hpp"
#include "browser_provider/page_inspect/projector/projector_json_reads.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Projector = CorvaneZurireviPageSnapshotProjector;
using page_inspect::integerMember;
using page_inspect::nonEmptyObject;
using page_inspect::stringAtIndex;

constexpr std::string_view kHintAttributes[] = {"type", "autocomplete", "id", "name", "placeholder", "aria-label",
                                                "title"};

// The identifying attribute texts of one element joined with single blanks; none when unreadable.
std::optional<std::string> credentialHints(const Json& attributes, const std::vector<std::string>& strings) {
  const auto* entries = attributes.ifArray();
  if (entries == nullptr || entries->size() % 2 != 0) return std::nullopt;
  std::string hints;
  for (std::size_t pair = 0; pair < entries->size(); pair += 2) {
    const auto* name = stringAtIndex(&(*entries)[pair], strings);
    const auto* value = stringAtIndex(&(*entries)[pair + 1], strings);
    if (name == nullptr || value == nullptr) return std::nullopt;
    if (std::ranges::find(kHintAttributes, foundation::text::lowercased(*name)) == std::end(kHintAttributes)) continue;
    if (!hints.empty()) hints += ' ';
    hints += *value;
  }
  return hints;
}

bool isTextEntryRole(const Json& node) {
  const auto* role = node.find("role");
  const auto* value = role != nullptr ? role->find("value") : nullptr;
  const auto* text = value != nullptr ? value->ifString() : nullptr;
  return text != nullptr && (*text == "textbox" || *text == "searchbox" || *text == "combobox");
}

}  // namespace

PageInspectCredentialInputs Projector::readCredentialInputs(const JsonObject& document,
                                                            const std::vector<std::string>& strings) {
  const auto* nodes = nonEmptyObject(foundation::findMember(document, "nodes"));
  const auto* backendIDs = nodes != nullptr ? foundation::findMember(*nodes, "backendNodeId") : nullptr;
  const auto* names = nodes != nullptr ? foundation::findMember(*nodes, "nodeName") : nullptr;
  const auto* attributes = nodes != nullptr ? foundation::findMember(*nodes, "attributes") : nullptr;
  const auto* ids = backendIDs != nullptr ? backendIDs->ifArray() : nullptr;
  const auto* tags = names != nullptr ? names->ifArray() : nullptr;
  if (ids == nullptr || tags == nullptr || ids->size() != tags->size() || ids->size() > kPageInspectMaximumDOMNodes) {
    return {{}, true};
  }
  const auto* lists = attributes != nullptr ? attributes->ifArray() : nullptr;
  const bool attributesReadable = lists != nullptr && lists->size() == ids->size();
  PageInspectCredentialInputs credentials;
  for (std::size_t i = 0; i < ids->size(); ++i) {
    const auto* tag = stringAtIndex(&(*tags)[i], strings);
    if (tag == nullptr) return {{}, true};
    if (foundation::text::lowercased(*tag) != "input") continue;
    const auto backendID = integerMember(&(*ids)[i]);
    if (!backendID) return {{}, true};
    const auto hints = attributesReadable ? credentialHints((*lists)[i], strings) : std::nullopt;
    if (!hints || matchesCredentialFieldPattern(*hints)) credentials.backendDOMNodeIDs.insert(*backendID);
  }
  return credentials;
}

namespace page_inspect {

std::unordered_map<std::string_view, PageInspectWithholding> withheldValueNodes(
    const std::vector<Json>& uniqueNodes, const PageInspectCredentialInputs& credentials) {
  // A node's children as its own list names them and as they name it: the browser does not always do both.
  std::unordered_map<std::string_view, std::vector<std::string_view>> children;
  std::queue<std::string_view> inside;
  std::unordered_map<std::string_view, PageInspectWithholding> withheld;
  for (const auto& node : uniqueNodes) {
    const auto* id = node.findString("nodeId");
    if (id == nullptr) continue;
    if (const auto* parentID = node.findString("parentId")) children[*parentID].push_back(*id);
    if (const auto* childIDs = node.find("childIds"); childIDs != nullptr && childIDs->ifArray() != nullptr) {
      for (const auto& child : *childIDs->ifArray()) {
        if (const auto* childID = child.ifString()) children[*id].push_back(*childID);
      }
    }
    const auto backendID = integerMember(node.find("backendDOMNodeId"));
    const bool credential = backendID && credentials.backendDOMNodeIDs.contains(*backendID);
    if (credential || (credentials.unknown && isTextEntryRole(node))) {
      withheld.emplace(*id, PageInspectWithholding::value);
      inside.push(*id);
    }
  }
  // Everything below a credential input shows its value as text.
  while (!inside.empty()) {
    const auto found = children.find(inside.front());
    inside.pop();
    if (found == children.end()) continue;
    for (const auto child : found->second) {
      if (withheld.emplace(child, PageInspectWithholding::valueAndName).second) inside.push(child);
    }
  }
  return withheld;
}

}  // namespace page_inspect
}  // namespace browser_provider
