#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"

#include "browser_provider/approvals/bindings/raw_value_json.hpp"

namespace browser_provider {

namespace {

foundation::JsonObject pointedAt(const BrowserPageTarget& target, const BrowserPageMainFrame& sourceDocument,
                                 const BrowserPageScrollPoint& point, std::int64_t modifiers) {
  return {{"target", target.jsonValue()},
          {"sourceDocument", sourceDocument.jsonValue()},
          {"point", point.jsonValue()},
          {"modifiers", modifiers}};
}

}  // namespace

foundation::Json BrowserPagePointerMoveBinding::jsonValue() const {
  foundation::JsonObject rendered = pointedAt(target, sourceDocument, point, modifiers);
  if (scrollDelta) {
    rendered.emplace("scrollDelta", scrollDelta->jsonValue());
    rendered.emplace("pointSource", usesViewportCenter ? "viewportCenter" : "explicit");
  }
  if (dragPath) {
    foundation::JsonArray path;
    for (const BrowserPageScrollPoint& step : *dragPath) path.push_back(step.jsonValue());
    rendered.emplace("dragPath", std::move(path));
    rendered.emplace("validateDragPathInViewport", validateDragPathInViewport);
  }
  return rendered;
}

foundation::Json BrowserPagePointerClickBinding::jsonValue() const {
  foundation::JsonObject rendered = pointedAt(target, sourceDocument, point, modifiers);
  rendered.emplace("button", rawValueJSON(button));
  rendered.emplace("clickCount", clickCount);
  return rendered;
}

}  // namespace browser_provider
