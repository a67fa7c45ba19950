#pragma once
// Pointer moves, wheels at a point, drags and clicks at a point. Their bindings add the document the
// coordinates were approved on, so a pointer action never lands on a page that changed since.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "browser_provider/approvals/bindings/browser_page_geometry.hpp"
#include "browser_provider/page_state/page_identity/browser_page_main_frame.hpp"
#include "browser_provider/page_state/page_identity/browser_page_target.hpp"

namespace browser_provider {

// Pointer modifiers as DevTools encodes them; 0 is none.
inline constexpr std::int64_t kPointerModifierAlt = 1;
inline constexpr std::int64_t kPointerModifierControl = 2;
inline constexpr std::int64_t kPointerModifierMeta = 4;
inline constexpr std::int64_t kPointerModifierShift = 8;

// "browser.page.move".
struct BrowserPagePointerMoveRequest {
  BrowserPageTarget target;
  BrowserPageScrollPoint point;
  std::int64_t modifiers = 0;
  friend bool operator==(const BrowserPagePointerMoveRequest&, const BrowserPagePointerMoveRequest&) = default;
};

// The wheel's point: explicit, or the centre of the visual viewport read on the live page.
struct BrowserPagePointerViewportCenter {
  friend bool operator==(const BrowserPagePointerViewportCenter&, const BrowserPagePointerViewportCenter&) = default;
};
using BrowserPagePointerScrollPointRequest = std::variant<BrowserPageScrollPoint, BrowserPagePointerViewportCenter>;

// "browser.page.scrollPoint".
struct BrowserPagePointerScrollRequest {
  BrowserPageTarget target;
  BrowserPagePointerScrollPointRequest point;
  BrowserPageScrollDelta delta;
  std::int64_t modifiers = 0;
  friend bool operator==(const BrowserPagePointerScrollRequest&, const BrowserPagePointerScrollRequest&) = default;
};

// "browser.page.dragPath"; the path is never empty.
struct BrowserPagePointerDragRequest {
  BrowserPageTarget target;
  std::vector<BrowserPageScrollPoint> path;
  std::int64_t modifiers = 0;
  bool validateViewport = false;
  friend bool operator==(const BrowserPagePointerDragRequest&, const BrowserPagePointerDragRequest&) = default;
};

// One binding for a move (no delta, no path), a wheel at a point (a delta) and a drag (a path, its first
// point as `point`).
struct BrowserPagePointerMoveBinding {
  BrowserPageTarget target;
  BrowserPageMainFrame sourceDocument;
  BrowserPageScrollPoint point;
  std::int64_t modifiers = 0;
  std::optional<BrowserPageScrollDelta> scrollDelta;
  std::optional<std::vector<BrowserPageScrollPoint>> dragPath;
  bool validateDragPathInViewport = false;
  bool usesViewportCenter = false;

  // {"target", "sourceDocument", "point", "modifiers"}; with a delta also "scrollDelta" and "pointSource"
  // ("viewportCenter" or "explicit"); with a path also "dragPath" and "validateDragPathInViewport".
  foundation::Json jsonValue() const;
  friend bool operator==(const BrowserPagePointerMoveBinding&, const BrowserPagePointerMoveBinding&) = default;
};

// "browser.page.clickPoint" (click count 1) and "browser.page.doubleClickPoint" (2, always left).
struct BrowserPagePointerClickRequest {
  BrowserPageTarget target;
  BrowserPageScrollPoint point;
  BrowserPagePointerButton button = BrowserPagePointerButton::left;
  std::int64_t modifiers = 0;
  std::int64_t clickCount = 1;
  friend bool operator==(const BrowserPagePointerClickRequest&, const BrowserPagePointerClickRequest&) = default;
};

struct BrowserPagePointerClickBinding {
  BrowserPageTarget target;
  BrowserPageMainFrame sourceDocument;
  BrowserPageScrollPoint point;
  BrowserPagePointerButton button = BrowserPagePointerButton::left;
  std::int64_t modifiers = 0;
  std::int64_t clickCount = 1;

  // {"target", "sourceDocument", "point", "button", "modifiers", "clickCount"}.
  foundation::Json jsonValue() const;
  friend bool operator==(const BrowserPagePointerClickBinding&, const BrowserPagePointerClickBinding&) = default;
};

}  // namespace browser_provider
