#include "browser_provider/approvals/bindings/browser_page_scroll_binding.hpp"

#include "browser_provider/approvals/bindings/raw_value_json.hpp"

namespace browser_provider {

foundation::Json BrowserPageScrollPointBinding::jsonValue() const {
  return foundation::JsonObject{{"kind", "point"}, {"point", point.jsonValue()}};
}

foundation::Json scrollTargetJSONValue(const BrowserPageScrollTargetBinding& scrollTarget) {
  if (const auto* point = std::get_if<BrowserPageScrollPointBinding>(&scrollTarget)) return point->jsonValue();
  if (const auto* element = std::get_if<BrowserPageActionElementBinding>(&scrollTarget)) {
    return foundation::JsonObject{{"kind", "element"}, {"element", element->jsonValue()}};
  }
  return foundation::JsonObject{{"kind", "viewport"}};
}

const BrowserPageMainFrame& BrowserPageScrollBinding::sourceDocument() const {
  if (const auto* point = std::get_if<BrowserPageScrollPointBinding>(&scrollTarget)) return point->mainFrame;
  if (const auto* element = std::get_if<BrowserPageActionElementBinding>(&scrollTarget)) return element->mainFrame;
  return std::get<BrowserPageScrollViewportBinding>(scrollTarget).mainFrame;
}

foundation::Json BrowserPageScrollBinding::jsonValue() const {
  return foundation::JsonObject{
      {"target", target.jsonValue()},
      {"sourceDocument", sourceDocument().jsonValue()},
      {"scrollTarget", scrollTargetJSONValue(scrollTarget)},
      {"direction", rawValueJSON(direction)},
      {"pages", pages},
  };
}

}  // namespace browser_provider
