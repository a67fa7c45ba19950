#include "platform/accessibility/atspi/atspi_scrolling.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/concurrency/call_deadline.hpp"
#include "platform/accessibility/atspi/atspi_attributes.hpp"
#include "platform/accessibility/atspi/atspi_read_ahead.hpp"

namespace platform {

namespace {

// How often the value is read again while the wheel's scrolling arrives (GTK takes events at its
// next frame), for a toolkit that announces no value change; an announcement wakes the wait sooner.
constexpr auto kScrollReadBackInterval = std::chrono::milliseconds(10);
// Positions closer than this (in the toolkit's pixels) are the same.
constexpr double kScrollTolerance = 0.5;
// GTK takes a written value at once but lays its content out at its next frame: what shows after a
// write is read once this has passed (two frames of 60 Hz, and some).
constexpr auto kWrittenValueLayout = std::chrono::milliseconds(50);

struct AtspiPageAction {
  std::string_view name;
  bool vertical;
  bool forward;
  WheelTurn turn;
};
constexpr std::array<AtspiPageAction, 4> kAtspiPageActions{{{"AXScrollUpByPage", true, false, WheelTurn::up},
                                                            {"AXScrollDownByPage", true, true, WheelTurn::down},
                                                            {"AXScrollLeftByPage", false, false, WheelTurn::left},
                                                            {"AXScrollRightByPage", false, true, WheelTurn::right}}};

AccessibilityError scrollReadError(const AtspiCallError& error) {
  return accessibilityErrorOf(error, AccessibilityError::cannotComplete);
}

struct AtspiScrollBarPart {
  AtspiObject object;
  bool vertical = true;
};

// A scroll area's children: its scroll bars, and the rest (its contents).
struct AtspiScrollAreaParts {
  std::vector<AtspiScrollBarPart> bars;
  std::vector<AtspiObject> contents;
  const AtspiScrollBarPart* bar(bool vertical) const {
    const auto found = std::ranges::find(bars, vertical, &AtspiScrollBarPart::vertical);
    return found == bars.end() ? nullptr : &*found;
  }
};

AccessibilityResult<bool> isVerticalBar(AtspiClientCore& core, const AtspiTarget& relative, const AtspiObject& bar) {
  const auto states = core.reads(bar, relative).states();
  if (!states) return std::unexpected(accessibilityErrorOf(states.error(), AccessibilityError::invalidUIElement));
  return !states->has(atspi_state::horizontal);
}

AccessibilityResult<AtspiScrollAreaParts> partsOf(AtspiClientCore& core, const AtspiTarget& area) {
  const auto children = core.reads(area).children();
  if (!children) return std::unexpected(accessibilityErrorOf(children.error(), AccessibilityError::invalidUIElement));
  AtspiScrollAreaParts parts;
  for (const auto& child : *children) {
    const auto role = core.reads(child, area).role();
    if (!role) return std::unexpected(accessibilityErrorOf(role.error(), AccessibilityError::invalidUIElement));
    if (*role != atspi_role::scrollBar) {
      parts.contents.push_back(child);
      continue;
    }
    const auto vertical = isVerticalBar(core, area, child);
    if (!vertical) return std::unexpected(vertical.error());
    parts.bars.push_back({child, *vertical});
  }
  return parts;
}

// Where a scroll bar stands, in the toolkit's pixels.
struct AtspiScrollBarState {
  AtspiObject valueObject;
  double minimum = 0;
  double maximum = 0;
  double current = 0;
  double page = 0;
  // GTK 3's bar carries the value itself, and its maximum is the last position already; GTK 4's range
  // child gives the content's length, the page included.
  bool maximumIsLastPosition = false;
  double scrollable() const { return std::max(0.0, maximum - minimum - (maximumIsLastPosition ? 0 : page)); }
  double position() const {
    const double range = scrollable();
    return range > 0 ? std::clamp((current - minimum) / range, 0.0, 1.0) : 0.0;
  }
  // How far one notch of the wheel scrolls.
  double notch() const { return std::pow(page, 2.0 / 3.0); }
  double clamped(double value) const { return std::clamp(value, minimum, minimum + scrollable()); }
};

AccessibilityResult<double> lengthOf(AtspiClientCore& core, const AtspiTarget& relative, const AtspiObject& object,
                                     bool vertical) {
  const auto extents = core.reads(object, relative).windowExtents();
  if (!extents) return std::unexpected(scrollReadError(extents.error()));
  return vertical ? extents->height : extents->width;
}

// From the object's facts, which the client keeps: a bar read again asks nothing of its interfaces.
bool carriesValue(AtspiClientCore& core, const AtspiTarget& relative, const AtspiObject& object) {
  AtspiTarget target = relative;
  target.control.reset();
  target.object = object;
  target.element = core.elementOf(relative, object);
  const auto facts = core.factsOf(target);
  return facts && (facts->interfaces & atspi_interface::value) != 0;
}

// The object holding the bar's value: the bar itself (GTK 3) or its child (GTK 4).
AccessibilityResult<std::pair<AtspiObject, bool>> valueHolderOf(AtspiClientCore& core, const AtspiTarget& area,
                                                                const AtspiScrollBarPart& bar) {
  if (carriesValue(core, area, bar.object)) return std::pair{bar.object, true};
  const auto children = core.reads(bar.object, area).children();
  if (!children) return std::unexpected(accessibilityErrorOf(children.error(), AccessibilityError::invalidUIElement));
  for (const auto& child : *children) {
    if (carriesValue(core, area, child)) return std::pair{child, false};
  }
  return std::unexpected(AccessibilityError::noValue);
}

AccessibilityResult<AtspiScrollBarState> readBarState(AtspiClientCore& core, const AtspiTarget& area,
                                                      const AtspiScrollBarPart& bar) {
  const auto holder = valueHolderOf(core, area, bar);
  if (!holder) return std::unexpected(holder.error());
  const auto& [valueObject, ownValue] = *holder;
  // In a batch the holder's values and the bar's length come in one round trip.
  if (area.batch != nullptr) {
    requestPropertiesOf(area.batch->replies, area.toolkit, valueObject, "org.a11y.atspi.Value", area.timeout);
    readExtentsAhead(core, area, std::span(&bar.object, 1));
  }
  const auto reads = core.reads(valueObject, area);
  const auto minimum = reads.minimumValue();
  const auto maximum = reads.maximumValue();
  const auto current = reads.currentValue();
  if (!minimum || !maximum || !current) {
    return std::unexpected(scrollReadError(!minimum ? minimum.error() : !maximum ? maximum.error() : current.error()));
  }
  // The bar spans the viewport; a hidden one has no length, the area's stands for it then.
  auto page = lengthOf(core, area, bar.object, bar.vertical);
  if (page && *page <= 0) page = lengthOf(core, area, area.object, bar.vertical);
  if (!page) return std::unexpected(page.error());
  return AtspiScrollBarState{valueObject, *minimum, *maximum, *current, *page, ownValue};
}

// The scroll area of a scroll area or scroll bar element.
AccessibilityResult<AtspiTarget> areaOf(AtspiClientCore& core, const AtspiTarget& target, const AtspiElementFacts& facts) {
  if (facts.role != atspi_role::scrollBar) return target;
  const auto parent = core.reads(target).parent();
  if (!parent) return std::unexpected(accessibilityErrorOf(parent.error(), AccessibilityError::invalidUIElement));
  return AtspiTarget{core.elementOf(target, *parent), *parent, target.timeout, {}, target.batch, target.toolkit};
}

// A scroll bar element's own part.
AccessibilityResult<AtspiScrollBarPart> ownBarOf(AtspiClientCore& core, const AtspiTarget& bar) {
  const auto vertical = isVerticalBar(core, bar, bar.object);
  if (!vertical) return std::unexpected(vertical.error());
  return AtspiScrollBarPart{bar.object, *vertical};
}

// The bar of one axis: the element itself when it is a scroll bar of that axis, else the area's.
AccessibilityResult<std::optional<AtspiScrollBarPart>> barOfAxis(AtspiClientCore& core, const AtspiTarget& target,
                                                                 const AtspiElementFacts& facts,
                                                                 const AtspiTarget& area, bool vertical) {
  if (facts.role == atspi_role::scrollBar) {
    const auto own = ownBarOf(core, target);
    if (!own) return std::unexpected(own.error());
    if (own->vertical != vertical) return std::optional<AtspiScrollBarPart>{};
    return std::optional(*own);
  }
  const auto parts = partsOf(core, area);
  if (!parts) return std::unexpected(parts.error());
  const auto* bar = parts->bar(vertical);
  if (bar == nullptr) return std::optional<AtspiScrollBarPart>{};
  return std::optional(*bar);
}

// Waits until the value reaches `expected`, or the deadline; it must have moved from `before` by then.
AccessibilityResult<void> awaitScrollValue(AtspiClientCore& core, const AtspiTarget& area, const AtspiObject& valueObject,
                                           double before, double expected) {
  const auto deadline = foundation::withinBlockingCallDeadline(std::chrono::steady_clock::now() + area.timeout);
  const auto reads = core.reads(valueObject, area.timeout);
  auto& changes = core.scrolling.valueChanges;
  for (;;) {
    // Counted before the read: a change announced during it ends the wait below at once.
    const auto seen = changes.count();
    const auto current = reads.currentValue();
    if (!current) return std::unexpected(scrollReadError(current.error()));
    if (std::abs(*current - expected) < kScrollTolerance) return {};
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      if (std::abs(*current - before) >= kScrollTolerance) return {};
      return std::unexpected(AccessibilityError::cannotComplete);
    }
    (void)changes.waitPast(seen,
                           std::min<std::chrono::steady_clock::time_point>(now + kScrollReadBackInterval, deadline));
  }
}

// Writes the toolkit's value where it takes one (GTK 3 and GTK 4.8 both do): the content scrolls
// exactly and nothing moves the pointer. False when the value did not move, for the wheel to try.
bool writeToolkitValue(AtspiClientCore& core, const AtspiTarget& area, const AtspiScrollBarState& state, double target) {
  const auto reads = core.reads(state.valueObject, area.timeout);
  if (!reads.setCurrentValue(target)) return false;
  const auto now = reads.currentValue();
  if (!now || std::abs(*now - state.current) < kScrollTolerance) return false;
  // Nothing announces the layout: its time passes in a checked wait, whatever changes come meanwhile.
  const auto laidOut = foundation::withinBlockingCallDeadline(std::chrono::steady_clock::now() + kWrittenValueLayout);
  auto& changes = core.scrolling.valueChanges;
  while (changes.waitPast(changes.count(), laidOut)) {
  }
  return true;
}

// Turns the wheel over the area's visible centre and waits for the value to arrive.
AccessibilityResult<void> turnWheel(AtspiClientCore& core, const AtspiTarget& area, const AtspiScrollBarState& state,
                                    WheelTurn turn, int notches, double expected) {
  if (!core.scrolling.wheel) return std::unexpected(AccessibilityError::cannotComplete);
  const auto visible = atspiVisibleScreenFrame(core, area);
  if (!visible) return std::unexpected(visible.error());
  if (!(visible->width > 0) || !(visible->height > 0)) return std::unexpected(AccessibilityError::cannotComplete);
  const DesktopPoint centre{visible->x + visible->width / 2, visible->y + visible->height / 2};
  if (!core.scrolling.wheel->turn(centre, turn, notches)) return std::unexpected(AccessibilityError::cannotComplete);
  return awaitScrollValue(core, area, state.valueObject, state.current, expected);
}

AccessibilityValue elementsOfObjects(AtspiClientCore& core, const AtspiTarget& relative,
                                     const std::vector<AtspiObject>& objects) {
  std::vector<AccessibilityElement> elements;
  elements.reserve(objects.size());
  for (const auto& object : objects) elements.push_back(core.elementOf(relative, object));
  return AccessibilityValue::elements(elements);
}

}  // namespace

bool isScrollAreaRole(std::uint32_t role) { return role == atspi_role::scrollPane; }

std::optional<AccessibilityResult<AccessibilityValue>> readAtspiScrollAttribute(AtspiClientCore& core,
                                                                               const AtspiTarget& target,
                                                                               const AtspiElementFacts& facts,
                                                                               std::string_view attribute) {
  using Result = AccessibilityResult<AccessibilityValue>;
  if (isScrollAreaRole(facts.role)) {
    const bool vertical = attribute == "AXVerticalScrollBar";
    if (!vertical && attribute != "AXHorizontalScrollBar" && attribute != "AXContents") return std::nullopt;
    const auto parts = partsOf(core, target);
    if (!parts) return Result(std::unexpected(parts.error()));
    if (attribute == "AXContents") return Result(elementsOfObjects(core, target, parts->contents));
    const auto* bar = parts->bar(vertical);
    if (bar == nullptr) return Result(std::unexpected(AccessibilityError::noValue));
    return Result(AccessibilityValue::element(core.elementOf(target, bar->object)));
  }
  if (facts.role != atspi_role::scrollBar) return std::nullopt;
  if (attribute == "AXMinValue") return Result(AccessibilityValue::real(0));
  if (attribute == "AXMaxValue") return Result(AccessibilityValue::real(1));
  if (attribute == "AXOrientation") {
    const auto bar = ownBarOf(core, target);
    if (!bar) return Result(std::unexpected(bar.error()));
    return Result(AccessibilityValue::string(std::string(bar->vertical ? "AXVerticalOrientation" : "AXHorizontalOrientation")));
  }
  if (attribute != "AXValue" && attribute != "AXValueIncrement") return std::nullopt;
  const auto area = areaOf(core, target, facts);
  if (!area) return Result(std::unexpected(area.error()));
  const auto bar = ownBarOf(core, target);
  if (!bar) return Result(std::unexpected(bar.error()));
  const auto state = readBarState(core, *area, *bar);
  if (!state) return Result(std::unexpected(state.error()));
  if (attribute == "AXValue") return Result(AccessibilityValue::real(state->position()));
  const double range = state->scrollable();
  return Result(AccessibilityValue::real(range > 0 ? 1 / range : 0));
}

std::vector<std::string> atspiScrollAttributeNames(const AtspiElementFacts& facts) {
  if (isScrollAreaRole(facts.role)) return {"AXVerticalScrollBar", "AXHorizontalScrollBar", "AXContents"};
  if (facts.role == atspi_role::scrollBar) return {"AXValue", "AXMinValue", "AXMaxValue", "AXValueIncrement", "AXOrientation"};
  return {};
}

AccessibilityResult<std::vector<std::string>> atspiPageActionNames(AtspiClientCore& core, const AtspiTarget& target,
                                                                   const AtspiElementFacts& facts) {
  std::vector<std::string> names;
  if (!isScrollAreaRole(facts.role) && facts.role != atspi_role::scrollBar) return names;
  std::vector<bool> axes;
  if (facts.role == atspi_role::scrollBar) {
    const auto bar = ownBarOf(core, target);
    if (!bar) return std::unexpected(bar.error());
    axes.push_back(bar->vertical);
  } else {
    const auto parts = partsOf(core, target);
    if (!parts) return std::unexpected(parts.error());
    for (const auto& bar : parts->bars) axes.push_back(bar.vertical);
  }
  for (const auto& action : kAtspiPageActions) {
    if (std::ranges::find(axes, action.vertical) != axes.end()) names.emplace_back(action.name);
  }
  return names;
}

std::optional<AccessibilityResult<void>> performAtspiPageAction(AtspiClientCore& core, const AtspiTarget& target,
                                                                const AtspiElementFacts& facts, std::string_view action) {
  using Result = AccessibilityResult<void>;
  const auto page = std::ranges::find(kAtspiPageActions, action, &AtspiPageAction::name);
  if (page == kAtspiPageActions.end() || (!isScrollAreaRole(facts.role) && facts.role != atspi_role::scrollBar)) {
    return std::nullopt;
  }
  const auto area = areaOf(core, target, facts);
  if (!area) return Result(std::unexpected(area.error()));
  const auto bar = barOfAxis(core, target, facts, *area, page->vertical);
  if (!bar) return Result(std::unexpected(bar.error()));
  if (!*bar) return Result(std::unexpected(AccessibilityError::actionUnsupported));
  const auto state = readBarState(core, *area, **bar);
  if (!state) return Result(std::unexpected(state.error()));
  const double end = page->forward ? state->clamped(state->maximum) : state->minimum;
  if (std::abs(state->current - end) < kScrollTolerance) return Result();  // at its end already
  // As many whole notches as fit in a page, so that nothing is passed over.
  const int notches = std::max(1, static_cast<int>(std::floor(state->page / state->notch())));
  const double step = notches * state->notch();
  const double expected = state->clamped(state->current + (page->forward ? step : -step));
  if (writeToolkitValue(core, *area, *state, expected)) return Result();
  return turnWheel(core, *area, *state, page->turn, notches, expected);
}

AccessibilityResult<void> writeAtspiScrollBarValue(AtspiClientCore& core, const AtspiTarget& target, double position) {
  if (!std::isfinite(position)) return std::unexpected(AccessibilityError::illegalArgument);
  const AtspiElementFacts facts{atspi_role::scrollBar, 0};
  const auto area = areaOf(core, target, facts);
  if (!area) return std::unexpected(area.error());
  const auto bar = ownBarOf(core, target);
  if (!bar) return std::unexpected(bar.error());
  const auto state = readBarState(core, *area, *bar);
  if (!state) return std::unexpected(state.error());
  const double wanted = state->minimum + std::clamp(position, 0.0, 1.0) * state->scrollable();
  const double distance = wanted - state->current;
  if (std::abs(distance) < kScrollTolerance) return {};
  if (writeToolkitValue(core, *area, *state, wanted)) return {};
  // The wheel moves in notches: the nearest it can reach.
  const auto notches = static_cast<int>(std::lround(std::abs(distance) / state->notch()));
  if (notches == 0) return {};
  const bool forward = distance > 0;
  const WheelTurn turn = bar->vertical ? (forward ? WheelTurn::down : WheelTurn::up)
                                          : (forward ? WheelTurn::right : WheelTurn::left);
  const double step = notches * state->notch();
  return turnWheel(core, *area, *state, turn, notches, state->clamped(state->current + (forward ? step : -step)));
}

}  // namespace platform
