#pragma once
// "browser.page.scroll" scrolls the viewport, a point or an element by a number of viewport lengths in
// one direction; the binding adds the document the position was approved on.
#include <string>
#include <variant>

#include "browser_provider/approvals/bindings/browser_page_geometry.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"

namespace browser_provider {

struct BrowserPageScrollElementRequest {
  std::string snapshotID;
  std::string elementReference;
  friend bool operator==(const BrowserPageScrollElementRequest&, const BrowserPageScrollElementRequest&) = default;
};
struct BrowserPageScrollViewportRequest {
  friend bool operator==(const BrowserPageScrollViewportRequest&, const BrowserPageScrollViewportRequest&) = default;
};
using BrowserPageScrollTargetRequest =
    std::variant<BrowserPageScrollPoint, BrowserPageScrollElementRequest, BrowserPageScrollViewportRequest>;

struct BrowserPageScrollRequest {
  BrowserPageTarget target;
  BrowserPageScrollTargetRequest scrollTarget;
  BrowserPageScrollDirection direction = BrowserPageScrollDirection::down;
  double pages = 1;  // 0.1 to 10
  friend bool operator==(const BrowserPageScrollRequest&, const BrowserPageScrollRequest&) = default;
};

// The document whose viewport scrolls.
struct BrowserPageScrollViewportBinding {
  BrowserPageMainFrame mainFrame;
  friend bool operator==(const BrowserPageScrollViewportBinding&, const BrowserPageScrollViewportBinding&) = default;
};

// The wheel goes to this point of this document.
struct BrowserPageScrollPointBinding {
  BrowserPageMainFrame mainFrame;
  BrowserPageScrollPoint point;

  // {"kind": "point", "point"}; the document is not repeated.
  foundation::Json jsonValue() const;
  friend bool operator==(const BrowserPageScrollPointBinding&, const BrowserPageScrollPointBinding&) = default;
};

// Same case with equal payloads are equal (element bindings by their own equality).
using BrowserPageScrollTargetBinding =
    std::variant<BrowserPageScrollViewportBinding, BrowserPageScrollPointBinding, BrowserPageActionElementBinding>;

// {"kind": "viewport"}, the point binding's rendering, or {"kind": "element", "element"}.
foundation::Json scrollTargetJSONValue(const BrowserPageScrollTargetBinding& scrollTarget);

struct BrowserPageScrollBinding {
  BrowserPageTarget target;
  BrowserPageScrollTargetBinding scrollTarget;
  BrowserPageScrollDirection direction = BrowserPageScrollDirection::down;
  double pages = 1;

  // The viewport's or the point's document, or the element binding's.
  const BrowserPageMainFrame& sourceDocument() const;
  // {"target", "sourceDocument", "scrollTarget", "direction", "pages"}.
  foundation::Json jsonValue() const;
  friend bool operator==(const BrowserPageScrollBinding&, const BrowserPageScrollBinding&) = default;
};

}  // namespace browser_provider
