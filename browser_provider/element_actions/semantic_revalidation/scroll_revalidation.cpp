#include "browser_provider/element_actions/semantic_revalidation/scroll_revalidation.hpp"

#include "browser_provider/element_actions/semantic_revalidation/fill_accessibility_element.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

// The nodes without their "properties": the scroll member never reads them, so none of their shapes can
// refuse a scroll.
BrowserProgramJSONValue withoutProperties(const BrowserProgramJSONValue& answer) {
  foundation::Json copy = answer;
  auto* members = copy.ifObject();
  const auto nodes = members != nullptr ? members->find("nodes") : foundation::JsonObject::iterator();
  auto* list = members != nullptr && nodes != members->end() ? nodes->second.ifArray() : nullptr;
  if (list == nullptr) return copy;
  for (auto& node : *list) {
    if (auto* object = node.ifObject()) object->erase("properties");
  }
  return copy;
}

}  // namespace

std::expected<BrowserPageScrollAXElement, Failure> parseScrollAXNodes(const BrowserProgramJSONValue& answer,
                                                                      std::int64_t backendNodeID) {
  auto element = parseFillAXNodes(withoutProperties(answer), backendNodeID);
  if (!element) {
    const auto& fill = element.error().payloadAs<FillFailurePayload>();
    return std::unexpected(Failure::pageScrollFailed(BrowserPageScrollFailureKind::accessibilityObservationInvalid,
                                                     fill.evidence, false, false, false));
  }
  return BrowserPageScrollAXElement{std::move(element->accessibilityNodeID), std::move(element->role),
                                    std::move(element->name)};
}

std::expected<BrowserPageScrollAXElement, Failure> revalidateScrollElement(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& binding) {
  auto answer = session.sendCommand(
      "Accessibility.getPartialAXTree",
      foundation::JsonObject{{"backendNodeId", binding.backendDOMNodeID}, {"fetchRelatives", false}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto element = parseScrollAXNodes(*answer, binding.backendDOMNodeID);
  if (!element) return element;
  if (element->accessibilityNodeID != binding.accessibilityNodeID || element->role != binding.role ||
      element->name != binding.name) {
    return std::unexpected(Failure::stalePageReference("scroll-element-semantic-identity-changed"));
  }
  return element;
}

}  // namespace browser_provider
