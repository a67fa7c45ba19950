#include "browser_provider/page_actions/page_scroll/page_scroll_arguments.hpp"

#include <cmath>

#include "browser_provider/page_actions/frame/snapshot_element_reference.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "browser_provider/values/json/finite_json_number.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::JsonObject;

std::unexpected<Failure> refused(std::string_view message) {
  return std::unexpected(Failure::workerProtocolViolation(std::string(message)));
}

bool validReference(const std::string* text) { return text != nullptr && isValidSnapshotReference(*text); }

std::optional<BrowserPageScrollDirection> direction(const JsonObject& object) {
  const auto* text = findString(object, "direction");
  return text != nullptr ? foundation::caseFromName<BrowserPageScrollDirection>(*text) : std::nullopt;
}

std::expected<double, Failure> decodeAccessibilityPages(const foundation::Json* value) {
  if (value == nullptr) return 1.0;
  const auto pages = finiteJSONNumber(value);
  if (!pages || std::abs(*pages) > 1e9) return refused("AX coordinate scroll pages invalid");
  return *pages;
}

}  // namespace

std::expected<double, Failure> decodeScrollPages(const foundation::Json* value) {
  if (value == nullptr) return 1.0;
  const auto pages = finiteJSONNumber(value);
  if (!pages || *pages < 0.1 || *pages > 10) return refused("browser.page.scroll pages must be between 0.1 and 10");
  return *pages;
}

std::expected<BrowserPageScrollTargetRequest, Failure> decodeScrollTarget(const foundation::Json& value) {
  const auto* object = value.ifObject();
  const auto* kind = object != nullptr ? findString(*object, "kind") : nullptr;
  if (kind == nullptr) return refused("browser.page.scroll scrollTarget invalid");
  if (*kind == "viewport") {
    if (object->size() != 1) return refused("browser.page.scroll viewport target invalid");
    return BrowserPageScrollViewportRequest{};
  }
  if (*kind == "point") {
    const auto x = finiteJSONNumber(findMember(*object, "x"));
    const auto y = finiteJSONNumber(findMember(*object, "y"));
    if (object->size() != 3 || !x || !y) return refused("browser.page.scroll point target invalid");
    return BrowserPageScrollPoint{*x, *y};
  }
  if (*kind == "element") {
    const auto* snapshotID = findString(*object, "snapshotId");
    const auto* reference = findString(*object, "elementRef");
    if (object->size() != 3 || !validReference(snapshotID) ||
        !validReference(reference)) {
      return refused("browser.page.scroll element target invalid");
    }
    return BrowserPageScrollElementRequest{*snapshotID, *reference};
  }
  return refused("browser.page.scroll scrollTarget kind invalid");
}

std::expected<BrowserPageScrollRequest, Failure> decodeScrollArguments(const foundation::Json& arguments,
                                                                       bool accessibilityCoordinates) {
  const auto* object = arguments.ifObject();
  const auto* target = object != nullptr ? findMember(*object, "target") : nullptr;
  const auto* scrollTarget = object != nullptr ? findMember(*object, "scrollTarget") : nullptr;
  const auto* pagesValue = object != nullptr ? findMember(*object, "pages") : nullptr;
  const auto wanted = object != nullptr ? direction(*object) : std::nullopt;
  if (target == nullptr || scrollTarget == nullptr || !wanted ||
      object->size() != (pagesValue != nullptr ? 4u : 3u)) {
    return refused("browser.page.scroll arguments invalid");
  }
  std::expected<double, Failure> pages = 1.0;
  if (accessibilityCoordinates) {
    const auto* kind = scrollTarget->ifObject() != nullptr ? scrollTarget->findString("kind") : nullptr;
    if (kind == nullptr || *kind != "point") return refused("AX coordinate scroll requires a point");
    pages = decodeAccessibilityPages(pagesValue);
  } else {
    pages = decodeScrollPages(pagesValue);
  }
  if (!pages) return std::unexpected(std::move(pages.error()));
  auto decodedTarget = decodePageTarget(*target, "page.scroll");
  if (!decodedTarget) return std::unexpected(std::move(decodedTarget.error()));
  auto decodedScrollTarget = decodeScrollTarget(*scrollTarget);
  if (!decodedScrollTarget) return std::unexpected(std::move(decodedScrollTarget.error()));
  return BrowserPageScrollRequest{std::move(*decodedTarget), std::move(*decodedScrollTarget), *wanted, *pages};
}

bool scrollBindingDescribes(const BrowserPageScrollBinding& binding, const BrowserPageScrollRequest& request) {
  if (binding.target != request.target || binding.direction != request.direction || binding.pages != request.pages) {
    return false;
  }
  if (std::holds_alternative<BrowserPageScrollViewportRequest>(request.scrollTarget)) {
    return std::holds_alternative<BrowserPageScrollViewportBinding>(binding.scrollTarget);
  }
  if (const auto* point = std::get_if<BrowserPageScrollPoint>(&request.scrollTarget)) {
    const auto* bound = std::get_if<BrowserPageScrollPointBinding>(&binding.scrollTarget);
    return bound != nullptr && bound->point.x == point->x && bound->point.y == point->y;
  }
  const auto& element = std::get<BrowserPageScrollElementRequest>(request.scrollTarget);
  const auto* bound = std::get_if<BrowserPageActionElementBinding>(&binding.scrollTarget);
  return bound != nullptr && bound->snapshotID == element.snapshotID &&
         bound->elementReference == element.elementReference;
}

}  // namespace browser_provider
