#include "platform/accessibility/atspi/atspi_attributes.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <span>

#include "platform/accessibility/atspi/atspi_child_selection.hpp"
#include "platform/accessibility/atspi/atspi_names.hpp"
#include "platform/accessibility/atspi/atspi_qt_menus.hpp"
#include "platform/accessibility/atspi/atspi_read_ahead.hpp"
#include "platform/accessibility/atspi/atspi_scrolling.hpp"
#include "platform/accessibility/atspi/atspi_visible_run.hpp"
#include "platform/accessibility/atspi/utf16_offsets.hpp"
#include "platform/accessibility/atspi/window_server_windows.hpp"

namespace platform {

namespace {

constexpr int kAtspiViewportDepth = 64;
// How many elements the search for the focused one reads at most.
constexpr std::size_t kAtspiFocusSearchLimit = 4096;

template <typename T>
using AttributeRead = AccessibilityResult<T>;

template <typename T>
AttributeRead<T> failedRead(const AtspiCallError& error,
                            AccessibilityError whenNotOffered = AccessibilityError::attributeUnsupported) {
  return std::unexpected(accessibilityErrorOf(error, whenNotOffered));
}

bool isApplication(const AtspiTarget& target) { return target.object.path == kAtspiRootPath; }

// The element's state, read once per operation.
class AtspiStateRead {
 public:
  explicit AtspiStateRead(const AtspiObjectReads& reads) : reads_(reads) {}
  AttributeRead<AtspiStates> get() {
    if (!states_) {
      auto states = reads_.states();
      if (!states) return failedRead<AtspiStates>(states.error(), AccessibilityError::invalidUIElement);
      states_ = *states;
    }
    return *states_;
  }

 private:
  const AtspiObjectReads& reads_;
  std::optional<AtspiStates> states_;
};

AttributeRead<AccessibilityValue> booleanState(AtspiStateRead& states, int state) {
  const auto read = states.get();
  if (!read) return std::unexpected(read.error());
  return AccessibilityValue::boolean(read->has(state));
}

AttributeRead<std::vector<AtspiObject>> childObjects(AtspiClientCore& core, const AtspiTarget& target) {
  auto children = core.reads(target).children();
  if (!children) return failedRead<std::vector<AtspiObject>>(children.error(), AccessibilityError::invalidUIElement);
  return *children;
}

std::vector<AccessibilityElement> elementsOf(AtspiClientCore& core, const AtspiTarget& target,
                                             const std::vector<AtspiObject>& objects) {
  std::vector<AccessibilityElement> elements;
  elements.reserve(objects.size());
  for (const auto& object : objects) elements.push_back(core.elementOf(target, object));
  return elements;
}

// The part of the element its ancestors let show, in window coordinates. `target` has a batch: each
// step up asks for the ancestor's parent and extents in one round trip, the first one also for the
// element's children, which its caller reads next.
AttributeRead<DesktopRect> viewportOf(AtspiClientCore& core, const AtspiTarget& target) {
  readAncestryAhead(core, target, target.object, true);
  auto extents = core.reads(target).windowExtents();
  if (!extents) return failedRead<DesktopRect>(extents.error());
  std::vector<AtspiObject> ancestors;
  AtspiObject current = target.object;
  for (int depth = 0; depth < kAtspiViewportDepth; ++depth) {
    const auto parent = core.reads(current, target).parent();
    if (!parent) return failedRead<DesktopRect>(parent.error(), AccessibilityError::invalidUIElement);
    if (isAtspiTopParent(*parent)) break;
    readAncestryAhead(core, target, *parent, false);
    ancestors.push_back(*parent);
    current = *parent;
  }
  // An open popup's elements measure from the popup (GTK 4), its ancestors on the main window from that
  // window: the clip ends at the popup.
  const auto place = core.placeOf(target);
  if (!place) return std::unexpected(place.error());
  const std::optional<AtspiObject> popup = *place ? (*place)->popup : std::nullopt;
  DesktopRect viewport = *extents;
  if (popup && *popup == target.object) return viewport;
  for (const auto& ancestor : ancestors) {
    const auto ancestorExtents = core.reads(ancestor, target).windowExtents();
    if (ancestorExtents) viewport = viewport.intersection(*ancestorExtents);
    if (popup && ancestor == *popup) break;
  }
  return viewport;
}

AttributeRead<AccessibilityValue> visibleChildren(AtspiClientCore& core, const AtspiTarget& given) {
  AtspiReadBatch ownBatch;
  AtspiTarget target = given;
  if (target.batch == nullptr) target.batch = &ownBatch;
  const auto viewport = viewportOf(core, target);
  if (!viewport) return std::unexpected(viewport.error());
  const auto children = childObjects(core, target);
  if (!children) return std::unexpected(children.error());
  std::vector<AccessibilityElement> visible;
  if (const auto run = atspiVisibleRun(core, target, *children, *viewport)) {
    for (const auto index : *run) visible.push_back(core.elementOf(target, (*children)[index]));
    return AccessibilityValue::elements(visible);
  }
  readExtentsAhead(core, target, *children);
  for (const auto& child : *children) {
    const auto extents = core.reads(child, target).windowExtents();
    if (!extents) continue;  // no geometry: nothing of it shows
    const auto shown = extents->intersection(*viewport);
    if (shown.width > 0 && shown.height > 0) visible.push_back(core.elementOf(target, child));
  }
  return AccessibilityValue::elements(visible);
}

// The popup's own window, when one of the process's popup windows has its size; else nullopt (the
// element is then placed on its toplevel window).
AttributeRead<std::optional<DesktopPoint>> popupOffsetOf(AtspiClientCore& core, const AtspiTarget& target) {
  const auto popup = core.popupElementOf(target);
  if (!popup) return std::unexpected(popup.error());
  if (!*popup) return std::optional<DesktopPoint>{};
  const auto popupReads = core.reads(**popup);
  const auto extents = popupReads.windowExtents();
  if (!extents) return failedRead<std::optional<DesktopPoint>>(extents.error());
  const auto name = popupReads.name();
  if (!name) return failedRead<std::optional<DesktopPoint>>(name.error(), AccessibilityError::invalidUIElement);
  // In a batch the process's popup windows are listed once for all its elements.
  const auto processID = target.element.processID;
  std::expected<std::vector<X11ClientWindow>, std::string> unbatched;
  const auto* popups = &unbatched;
  if (target.batch != nullptr) {
    auto& lists = target.batch->popups;
    auto held = lists.find(processID);
    if (held == lists.end()) held = lists.emplace(processID, core.windows->popupsOf(processID)).first;
    popups = &held->second;
  } else {
    unbatched = core.windows->popupsOf(processID);
  }
  if (!*popups) return std::unexpected(AccessibilityError::cannotComplete);
  const auto chosen = matchFrameWindow(**popups, *name, extents->width, extents->height);
  if (!chosen) return std::optional<DesktopPoint>{};
  const auto window = std::ranges::find(**popups, chosen->window, &X11ClientWindow::window);
  const auto content = measuredFrame(*window, *chosen);
  return std::optional(DesktopPoint{content.x - extents->x, content.y - extents->y});
}

// Window-relative extents placed on the screen, in window-server coordinates: on a popup's own window
// for the elements of an open popup (GTK 4 gives them relative to the popup), else on the content area
// of the element's window.
AttributeRead<DesktopRect> placedOnScreen(AtspiClientCore& core, const AtspiTarget& target, const AtspiTarget& window,
                                          const X11ClientWindow& client, const DesktopRect& extents) {
  const auto popup = popupOffsetOf(core, target);
  if (!popup) return std::unexpected(popup.error());
  if (*popup) return DesktopRect{(*popup)->x + extents.x, (*popup)->y + extents.y, extents.width, extents.height};
  const auto windowExtents = core.reads(window).windowExtents();
  if (!windowExtents) return failedRead<DesktopRect>(windowExtents.error());
  return DesktopRect{client.contentFrame.x + extents.x - windowExtents->x,
                     client.contentFrame.y + extents.y - windowExtents->y, extents.width, extents.height};
}

// The element's frame in window-server coordinates: a window's outer frame, else its window-relative
// extents placed on the screen.
AttributeRead<DesktopRect> frameOf(AtspiClientCore& core, const AtspiTarget& given) {
  AtspiReadBatch ownBatch;
  AtspiTarget target = given;
  if (target.batch == nullptr) target.batch = &ownBatch;
  const auto window = core.windowElementOf(target);
  if (!window) return std::unexpected(window.error());
  if (!*window) return std::unexpected(AccessibilityError::attributeUnsupported);
  const auto client = core.clientWindowOf(**window);
  if (!client) return std::unexpected(client.error());
  if ((*window)->object == target.object) return client->outerFrame;
  // The window's extents and the element's, in one round trip.
  const AtspiObject both[] = {(*window)->object, target.object};
  readExtentsAhead(core, target, both);
  const auto extents = core.reads(target).windowExtents();
  if (!extents) return failedRead<DesktopRect>(extents.error());
  return placedOnScreen(core, target, **window, *client, *extents);
}

// The screen rectangle of window-relative extents the target reports (of itself or of its text).
AttributeRead<DesktopRect> screenRectOf(AtspiClientCore& core, const AtspiTarget& target, const DesktopRect& extents) {
  const auto window = core.windowElementOf(target);
  if (!window) return std::unexpected(window.error());
  if (!*window) return std::unexpected(AccessibilityError::attributeUnsupported);
  const auto client = core.clientWindowOf(**window);
  if (!client) return std::unexpected(client.error());
  return placedOnScreen(core, target, **window, *client, extents);
}

// The window-relative extents of a text's code points `start` to `end`. GTK 4 offers no range
// extents: its first and last characters' then, as wide as the element when they sit on two lines.
AttributeRead<DesktopRect> textRangeExtents(const AtspiObjectReads& reads, std::int32_t start, std::int32_t end) {
  const auto ranged = reads.rangeExtents(start, end);
  if (ranged) return *ranged;
  if (ranged.error().failure != AtspiCallFailure::notOffered) return failedRead<DesktopRect>(ranged.error());
  const auto first = reads.characterExtents(start);
  if (!first) return failedRead<DesktopRect>(first.error(), AccessibilityError::parameterizedAttributeUnsupported);
  if (end <= start) return DesktopRect{first->x, first->y, 0, first->height};
  const auto last = reads.characterExtents(end - 1);
  if (!last) return failedRead<DesktopRect>(last.error(), AccessibilityError::parameterizedAttributeUnsupported);
  double left = std::min(first->x, last->x);
  double right = std::max(first->maxX(), last->maxX());
  if (first->y != last->y) {
    const auto element = reads.windowExtents();
    if (!element) return failedRead<DesktopRect>(element.error());
    left = element->x;
    right = element->maxX();
  }
  const double top = std::min(first->y, last->y);
  return DesktopRect{left, top, right - left, std::max(first->maxY(), last->maxY()) - top};
}

AttributeRead<AccessibilityValue> focusedWindow(AtspiClientCore& core, const AtspiTarget& application) {
  const auto windows = childObjects(core, application);
  if (!windows) return std::unexpected(windows.error());
  for (const auto& window : *windows) {
    const auto states = core.reads(window, application).states();
    if (!states || !states->has(atspi_state::active)) continue;
    // An open popup (a menu, a combo box's list) reads as active while it holds the keyboard, but the
    // window manager keeps no record of it: the window it opened from stays the application's.
    AtspiTarget frame{core.elementOf(application, window), window, application.timeout, {}, nullptr, application.toolkit};
    if (core.windowOfFrame(frame)) return AccessibilityValue::element(frame.element);
  }
  // No window of it is active: its frontmost shown window, as the window manager stacks them.
  const auto clients = core.windows->windowsOf(application.element.processID);
  if (!clients) return std::unexpected(AccessibilityError::cannotComplete);
  for (auto client = clients->rbegin(); client != clients->rend(); ++client) {
    if (client->hidden) continue;
    for (const auto& window : *windows) {
      AtspiTarget frame{core.elementOf(application, window), window, application.timeout, {}, nullptr, application.toolkit};
      const auto mapped = core.windowOfFrame(frame);
      if (mapped && *mapped == client->window) return AccessibilityValue::element(frame.element);
    }
  }
  return std::unexpected(AccessibilityError::noValue);
}

// The element that has the keyboard focus: the one AT-SPI last said took it, while it still has it;
// else the first focused element of the focused window, searched breadth first.
AttributeRead<AccessibilityValue> focusedElement(AtspiClientCore& core, const AtspiTarget& application) {
  std::optional<AtspiObject> announced;
  {
    std::lock_guard lock(core.mutex);
    if (const auto found = core.focusedObjects.find(application.object.peer); found != core.focusedObjects.end()) {
      announced = found->second;
    }
  }
  if (announced) {
    const auto states = core.reads(*announced, application).states();
    if (states && states->has(atspi_state::focused)) return AccessibilityValue::element(core.elementOf(application, *announced));
  }
  const auto window = focusedWindow(core, application);
  if (!window) return std::unexpected(window.error());
  const auto* windowElement = window->as<AccessibilityElement>();
  std::deque<AtspiObject> queue{AtspiObject{windowElement->peer, windowElement->path}};
  for (std::size_t visited = 0; !queue.empty() && visited < kAtspiFocusSearchLimit; ++visited) {
    const auto object = queue.front();
    queue.pop_front();
    const auto objectReads = core.reads(object, application);
    const auto states = objectReads.states();
    if (!states) continue;  // gone while the search went on
    if (states->has(atspi_state::focused)) return AccessibilityValue::element(core.elementOf(application, object));
    const auto children = objectReads.children();
    if (children) queue.insert(queue.end(), children->begin(), children->end());
  }
  return std::unexpected(AccessibilityError::noValue);
}

// The application's windows: the children at the top of its tree. chromium lists among them, too, a
// bubble it shows over its window (the downloads' "Recent download history" dialog) whose parent is that
// window's frame: the bubble is part of that window, whose number it has, not a window of its own. A
// child whose parent cannot be read stays listed.
AttributeRead<std::vector<AccessibilityElement>> applicationWindows(AtspiClientCore& core, const AtspiTarget& application) {
  const auto children = childObjects(core, application);
  if (!children) return std::unexpected(children.error());
  std::vector<AtspiObject> windows;
  for (const auto& child : *children) {
    const auto parent = core.reads(child, application).parent();
    if (!parent || isAtspiTopParent(*parent)) windows.push_back(child);
  }
  return elementsOf(core, application, windows);
}

AttributeRead<AccessibilityValue> applicationAttribute(AtspiClientCore& core, const AtspiTarget& target,
                                                       std::string_view attribute) {
  if (attribute == "AXRole") return AccessibilityValue::string("AXApplication");
  if (attribute == "AXTitle") {
    auto name = core.reads(target).name();
    if (!name) return failedRead<AccessibilityValue>(name.error(), AccessibilityError::invalidUIElement);
    return AccessibilityValue::string(std::move(*name));
  }
  if (attribute == "AXWindows" || attribute == "AXChildren") {
    const auto windows = applicationWindows(core, target);
    if (!windows) return std::unexpected(windows.error());
    return AccessibilityValue::elements(*windows);
  }
  if (attribute == "AXFocusedWindow" || attribute == "AXMainWindow") return focusedWindow(core, target);
  if (attribute == "AXFocusedUIElement") return focusedElement(core, target);
  if (attribute == "AXFrontmost") {
    const auto active = core.windows->activeWindow();
    if (!active) return std::unexpected(AccessibilityError::cannotComplete);
    if (!*active) return AccessibilityValue::boolean(false);
    const auto window = core.windows->window(**active);
    if (!window) return std::unexpected(AccessibilityError::cannotComplete);
    return AccessibilityValue::boolean(*window && (*window)->processID == target.element.processID);
  }
  return std::unexpected(AccessibilityError::attributeUnsupported);
}

AttributeRead<AccessibilityValue> controlAttribute(AtspiClientCore& core, const AtspiTarget& target,
                                                   std::string_view attribute) {
  if (attribute == "AXRole") return AccessibilityValue::string("AXButton");
  if (attribute == "AXSubrole") return AccessibilityValue::string(std::string(namesOf(*target.control).attribute));
  if (attribute == "AXEnabled") return AccessibilityValue::boolean(true);
  if (attribute == "AXParent" || attribute == "AXWindow" || attribute == "AXTopLevelUIElement") {
    return AccessibilityValue::element(core.elementOf(target, target.object));
  }
  return std::unexpected(AccessibilityError::attributeUnsupported);
}

AttributeRead<std::vector<AtspiActionDescription>> actionsOf(AtspiClientCore& core, const AtspiTarget& target,
                                                             const AtspiElementFacts& facts) {
  if ((facts.interfaces & atspi_interface::action) == 0) return std::vector<AtspiActionDescription>{};
  auto actions = core.reads(target).actions();
  if (!actions) return failedRead<std::vector<AtspiActionDescription>>(actions.error());
  return *actions;
}

AttributeRead<AccessibilityValue> windowControl(AtspiClientCore& core, const AtspiTarget& target,
                                                const AtspiElementFacts& facts, AtspiWindowControl control) {
  const auto actions = actionsOf(core, target, facts);
  if (!actions) return std::unexpected(actions.error());
  const bool offered = std::ranges::any_of(
      *actions, [&](const AtspiActionDescription& action) { return action.name == namesOf(control).windowAction; });
  if (!offered) return std::unexpected(AccessibilityError::noValue);
  return AccessibilityValue::element(AccessibilityElement{
      target.element.processID, target.object.peer, target.object.path + std::string(namesOf(control).pathSuffix)});
}

struct AtspiTextRead {
  std::string text;
  // Code points.
  std::int32_t start = 0;
  std::int32_t end = 0;
};

AttributeRead<AtspiTextRead> selectionOf(const AtspiObjectReads& reads) {
  auto text = reads.text();
  if (!text) return failedRead<AtspiTextRead>(text.error());
  const auto selection = reads.firstSelection();
  if (!selection) return failedRead<AtspiTextRead>(selection.error());
  if (selection->first >= 0) return AtspiTextRead{std::move(*text), selection->first, selection->second};
  const auto caret = reads.caretOffset();
  if (!caret) return failedRead<AtspiTextRead>(caret.error());
  return AtspiTextRead{std::move(*text), *caret, *caret};
}

// A call that answers whether it did what it was asked.
AccessibilityResult<void> written(const AtspiObjectReads::Read<bool>& outcome) {
  if (!outcome) return std::unexpected(accessibilityErrorOf(outcome.error()));
  if (!*outcome) return std::unexpected(AccessibilityError::failure);
  return {};
}

// As typing does: the selection gives way to the text, else it goes in at the caret, else at the end.
AccessibilityResult<void> replaceSelectedText(const AtspiObjectReads& reads, const std::string& replacement) {
  const auto selection = selectionOf(reads);
  if (!selection) return std::unexpected(selection.error());
  auto start = std::min(selection->start, selection->end);
  const auto end = std::max(selection->start, selection->end);
  if (start < 0) {
    start = static_cast<std::int32_t>(codePointOfUtf16Offset(selection->text, utf16Length(selection->text)).value_or(0));
  } else if (end > start) {
    if (auto deleted = written(reads.deleteText(start, end)); !deleted) return deleted;
  }
  return written(reads.insertText(start, replacement));
}

AttributeRead<AccessibilityValue> textAttribute(const AtspiObjectReads& reads, const AtspiElementFacts& facts,
                                                std::string_view attribute) {
  const bool secret = isSecretTextRole(facts.role);
  if (attribute == "AXValue" || attribute == "AXNumberOfCharacters") {
    if (secret) return std::unexpected(AccessibilityError::noValue);
    auto text = reads.text();
    if (!text) return failedRead<AccessibilityValue>(text.error());
    if (attribute == "AXValue") return AccessibilityValue::string(std::move(*text));
    return AccessibilityValue::integer(utf16Length(*text));
  }
  if (attribute == "AXSelectedText") {
    if (secret) return std::unexpected(AccessibilityError::noValue);
    const auto selection = selectionOf(reads);
    if (!selection) return std::unexpected(selection.error());
    const auto from = byteOffsetOfCodePoint(selection->text, std::min(selection->start, selection->end));
    const auto to = byteOffsetOfCodePoint(selection->text, std::max(selection->start, selection->end));
    return AccessibilityValue::string(selection->text.substr(from, to - from));
  }
  if (attribute == "AXSelectedTextRange") {
    const auto selection = selectionOf(reads);
    if (!selection) return std::unexpected(selection.error());
    const auto from = utf16OffsetOfCodePoint(selection->text, std::min(selection->start, selection->end));
    const auto to = utf16OffsetOfCodePoint(selection->text, std::max(selection->start, selection->end));
    return AccessibilityValue::range({from, to - from});
  }
  return std::unexpected(AccessibilityError::attributeUnsupported);
}

// What the reads of one call share, so that several attributes of one element read its state and
// frame once.
struct AtspiElementScope {
  explicit AtspiElementScope(AtspiObjectReads objectReads) : reads(std::move(objectReads)), states(reads) {}
  AtspiObjectReads reads;
  AtspiStateRead states;
  std::optional<AttributeRead<DesktopRect>> frame;
};

AttributeRead<AccessibilityValue> elementAttribute(AtspiClientCore& core, const AtspiTarget& target,
                                                   const AtspiElementFacts& facts, AtspiElementScope& scope,
                                                   std::string_view attribute);

// The location of the document a window shows (a browser's page): the first document among the window's
// descendants, breadth first, that names one. A browser holds its page's document below its toolbars; the
// search stops after a bounded number of elements, each read bounded by the target's time-out.
AttributeRead<std::string> windowDocumentLocation(AtspiClientCore& core, const AtspiTarget& window) {
  constexpr std::size_t kSearchedElementLimit = 512;
  std::deque<AtspiTarget> waiting{window};
  std::size_t searched = 0;
  while (!waiting.empty() && searched < kSearchedElementLimit) {
    const auto children = atspiChildren(core, waiting.front());
    waiting.pop_front();
    if (!children) continue;
    for (const auto& child : *children) {
      if (++searched > kSearchedElementLimit) break;
      auto reached = core.reach(child);
      if (!reached) continue;
      const auto facts = core.factsOf(*reached);
      if (!facts) continue;
      if ((facts->interfaces & atspi_interface::document) != 0) {
        AtspiElementScope scope(core.reads(*reached));
        auto location = elementAttribute(core, *reached, *facts, scope, "AXURL");
        if (location && location->as<AccessibilityURL>()) return location->as<AccessibilityURL>()->text;
      }
      waiting.push_back(std::move(*reached));
    }
  }
  return std::unexpected(AccessibilityError::noValue);
}

AttributeRead<AccessibilityValue> elementAttribute(AtspiClientCore& core, const AtspiTarget& target,
                                                   const AtspiElementFacts& facts, AtspiElementScope& scope,
                                                   std::string_view attribute) {
  if (auto scrolling = readAtspiScrollAttribute(core, target, facts, attribute)) return *std::move(scrolling);
  const auto& reads = scope.reads;
  auto& states = scope.states;
  const bool window = isWindowRole(facts.role);
  const bool text = (facts.interfaces & atspi_interface::text) != 0;
  if (attribute == "AXRole" || attribute == "AXSubrole") {
    const auto read = states.get();
    if (!read) return std::unexpected(read.error());
    if (attribute == "AXRole") return AccessibilityValue::string(std::string(accessibilityRoleOf(facts.role, *read)));
    auto subrole = accessibilitySubroleOf(facts.role, *read, false);
    if (subrole == "AXStandardWindow" && !target.control) {
      // A window that cannot be matched to its X window reads as a standard one.
      const auto client = core.clientWindowOf(target);
      subrole = accessibilitySubroleOf(facts.role, *read, client && client->utility);
    }
    if (!subrole) return std::unexpected(AccessibilityError::noValue);
    return AccessibilityValue::string(std::string(*subrole));
  }
  if (attribute == "AXTitle" || attribute == "AXDescription" || attribute == "AXIdentifier") {
    auto value = attribute == "AXTitle"         ? atspiTitleOf(core, target, facts.role)
                 : attribute == "AXDescription" ? reads.description()
                                                : reads.accessibleID();
    if (!value) return failedRead<AccessibilityValue>(value.error(), AccessibilityError::noValue);
    if (attribute == "AXDescription") *value = withoutToolkitClassNames(*value);
    if (value->empty() && attribute != "AXTitle") return std::unexpected(AccessibilityError::noValue);
    return AccessibilityValue::string(std::move(*value));
  }
  if (attribute == "AXHelp") return std::unexpected(AccessibilityError::noValue);
  if (attribute == "AXParent") {
    const auto parent = reads.parent();
    if (!parent) return failedRead<AccessibilityValue>(parent.error(), AccessibilityError::invalidUIElement);
    if (parent->path == kAtspiNullPath) return std::unexpected(AccessibilityError::noValue);
    return AccessibilityValue::element(core.elementOf(target, *parent));
  }
  if (attribute == "AXChildren" || (attribute == "AXRows" && hasRows(facts.role))) {
    const auto children = atspiChildren(core, target);
    if (!children) return std::unexpected(children.error());
    return AccessibilityValue::elements(*children);
  }
  if (attribute == "AXVisibleChildren" || (attribute == "AXVisibleRows" && hasRows(facts.role))) {
    return visibleChildren(core, target);
  }
  if (attribute == "AXEnabled") {
    const auto read = states.get();
    if (!read) return std::unexpected(read.error());
    return AccessibilityValue::boolean(read->has(atspi_state::sensitive) || read->has(atspi_state::enabled));
  }
  if (attribute == "AXFocused") return booleanState(states, window ? atspi_state::active : atspi_state::focused);
  if (attribute == "AXSelected") return booleanState(states, atspi_state::selected);
  if (attribute == "AXExpanded" || attribute == "AXDisclosing") {
    const auto read = states.get();
    if (!read) return std::unexpected(read.error());
    if (!read->has(atspi_state::expandable)) return std::unexpected(AccessibilityError::attributeUnsupported);
    return AccessibilityValue::boolean(read->has(atspi_state::expanded));
  }
  if (attribute == "AXPosition" || attribute == "AXSize" || attribute == "AXFrame") {
    if (!scope.frame) scope.frame = frameOf(core, target);
    const auto& frame = *scope.frame;
    if (!frame) return std::unexpected(frame.error());
    if (attribute == "AXPosition") return AccessibilityValue::point({frame->x, frame->y});
    if (attribute == "AXSize") return AccessibilityValue::size({frame->width, frame->height});
    return AccessibilityValue::rect(*frame);
  }
  if (attribute == "AXWindow" || attribute == "AXTopLevelUIElement") {
    const auto owner = core.windowElementOf(target);
    if (!owner) return std::unexpected(owner.error());
    if (!*owner) return std::unexpected(AccessibilityError::noValue);
    return AccessibilityValue::element((*owner)->element);
  }
  if (window) {
    if (attribute == "AXMinimized") {
      const auto client = core.clientWindowOf(target);
      if (!client) return std::unexpected(client.error());
      return AccessibilityValue::boolean(client->hidden);
    }
    if (attribute == "AXMain") return booleanState(states, atspi_state::active);
    if (attribute == "AXModal") return booleanState(states, atspi_state::modal);
    if (const auto control = windowControlOfAttribute(attribute)) return windowControl(core, target, facts, *control);
    if (attribute == "AXURL" || attribute == "AXDocument") {
      auto location = windowDocumentLocation(core, target);
      if (!location) return std::unexpected(location.error());
      if (attribute == "AXURL") return AccessibilityValue::url(std::move(*location));
      return AccessibilityValue::string(std::move(*location));
    }
  }
  if ((attribute == "AXURL" || attribute == "AXDocument") && (facts.interfaces & atspi_interface::document) != 0) {
    auto location = reads.documentAttribute("DocURL");
    // Documents name their location "DocURL" or "URI", by toolkit (chromium's web areas: "URI").
    if (!location || location->empty()) {
      if (auto uri = reads.documentAttribute("URI"); uri && !uri->empty()) location = std::move(uri);
    }
    if (!location) return failedRead<AccessibilityValue>(location.error(), AccessibilityError::noValue);
    if (location->empty()) return std::unexpected(AccessibilityError::noValue);
    if (attribute == "AXURL") return AccessibilityValue::url(std::move(*location));
    return AccessibilityValue::string(std::move(*location));
  }
  if (attribute == "AXPlaceholderValue") {
    const auto attributes = reads.attributes();
    if (!attributes) return failedRead<AccessibilityValue>(attributes.error(), AccessibilityError::noValue);
    for (const auto& [key, value] : *attributes) {
      if (key == "placeholder-text") return AccessibilityValue::string(value);
    }
    return std::unexpected(AccessibilityError::noValue);
  }
  if (attribute == "AXValue" && (facts.interfaces & atspi_interface::value) != 0 && !text) {
    const auto value = reads.currentValue();
    if (!value) return failedRead<AccessibilityValue>(value.error());
    return AccessibilityValue::real(*value);
  }
  if (attribute == "AXValue" && isAtspiChoosingComboBox(facts)) return readAtspiComboBoxValue(core, target);
  if (attribute == "AXValue" && isCheckableRole(facts.role)) {
    const auto read = states.get();
    if (!read) return std::unexpected(read.error());
    return AccessibilityValue::integer(read->has(atspi_state::checked) ? 1 : 0);
  }
  if (text) return textAttribute(reads, facts, attribute);
  return std::unexpected(AccessibilityError::attributeUnsupported);
}

// A window's new position or size, through the window manager, in the frame convention it reads with.
AccessibilityResult<void> writeWindowFrame(AtspiClientCore& core, const AtspiTarget& target,
                                           std::string_view attribute, const AccessibilityValue& value) {
  const auto window = core.windowOfFrame(target);
  if (!window) return std::unexpected(window.error());
  return writeWindowServerWindow(core, *window, attribute, value);
}

}  // namespace

AccessibilityResult<DesktopRect> atspiVisibleScreenFrame(AtspiClientCore& core, const AtspiTarget& given) {
  AtspiReadBatch ownBatch;
  AtspiTarget target = given;
  if (target.batch == nullptr) target.batch = &ownBatch;
  const auto viewport = viewportOf(core, target);
  if (!viewport) return std::unexpected(viewport.error());
  return screenRectOf(core, target, *viewport);
}

AccessibilityResult<std::vector<AccessibilityElement>> atspiChildren(AtspiClientCore& core, const AtspiTarget& target) {
  const auto children = childObjects(core, target);
  if (!children) return std::unexpected(children.error());
  return elementsOf(core, target, *children);
}

std::vector<AccessibilityResult<AccessibilityValue>> readAtspiAttributes(AtspiClientCore& core,
                                                                         const AtspiTarget& target,
                                                                         std::span<const std::string> attributes) {
  std::vector<AccessibilityResult<AccessibilityValue>> values;
  values.reserve(attributes.size());
  if (target.control || isApplication(target)) {
    for (const auto& attribute : attributes) {
      values.push_back(target.control ? controlAttribute(core, target, attribute)
                                      : applicationAttribute(core, target, attribute));
    }
    return values;
  }
  const auto facts = core.factsOf(target);
  if (!facts) {
    values.assign(attributes.size(), std::unexpected(facts.error()));
    return values;
  }
  AtspiElementScope scope(core.reads(target));
  for (const auto& attribute : attributes) {
    values.push_back(elementAttribute(core, target, *facts, scope, attribute));
    // A target that stopped answering, or an element gone, answers none of the rest either.
    const auto& last = values.back();
    if (!last && (last.error() == AccessibilityError::cannotComplete ||
                  last.error() == AccessibilityError::invalidUIElement)) {
      values.resize(attributes.size(), std::unexpected(last.error()));
      break;
    }
  }
  return values;
}

AccessibilityResult<AccessibilityValue> readAtspiAttribute(AtspiClientCore& core, const AtspiTarget& target,
                                                           std::string_view attribute) {
  const std::string asked[] = {std::string(attribute)};
  return std::move(readAtspiAttributes(core, target, asked).front());
}

namespace {

// The attributes of an element that is neither an application nor a window control.
std::vector<std::string> elementAttributeNames(const AtspiElementFacts& facts, const AtspiStates& states) {
  std::vector<std::string> names{"AXRole",     "AXSubrole",         "AXTitle",   "AXDescription",
                                 "AXIdentifier", "AXParent",        "AXChildren", "AXVisibleChildren",
                                 "AXEnabled",  "AXFocused",         "AXSelected", "AXPosition",
                                 "AXSize",     "AXFrame",           "AXWindow",  "AXTopLevelUIElement"};
  const auto add = [&](std::initializer_list<const char*> more) { names.insert(names.end(), more.begin(), more.end()); };
  if ((facts.interfaces & atspi_interface::text) != 0) {
    add({"AXValue", "AXSelectedText", "AXSelectedTextRange", "AXNumberOfCharacters", "AXPlaceholderValue"});
  } else if ((facts.interfaces & atspi_interface::value) != 0 || isCheckableRole(facts.role) ||
             isAtspiChoosingComboBox(facts)) {
    add({"AXValue"});
  }
  const auto scrolling = atspiScrollAttributeNames(facts);
  names.insert(names.end(), scrolling.begin(), scrolling.end());
  if (hasRows(facts.role)) add({"AXRows", "AXVisibleRows"});
  if (states.has(atspi_state::expandable)) add({"AXExpanded", "AXDisclosing"});
  if (isWindowRole(facts.role)) {
    add({"AXMinimized", "AXMain", "AXModal", "AXCloseButton", "AXMinimizeButton", "AXZoomButton", "AXURL",
         "AXDocument"});
  } else if ((facts.interfaces & atspi_interface::document) != 0) {
    add({"AXURL", "AXDocument"});
  }
  return names;
}

std::vector<std::string> controlAttributeNames() {
  return {"AXRole", "AXSubrole", "AXEnabled", "AXParent", "AXWindow"};
}

std::vector<std::string> applicationAttributeNames() {
  return {"AXRole",       "AXTitle",     "AXWindows",         "AXChildren", "AXFocusedWindow",
          "AXMainWindow", "AXFrontmost", "AXFocusedUIElement"};
}

}  // namespace

AccessibilityResult<std::vector<std::string>> atspiAttributeNames(AtspiClientCore& core, const AtspiTarget& target) {
  if (target.control) return controlAttributeNames();
  if (isApplication(target)) return applicationAttributeNames();
  const auto facts = core.factsOf(target);
  if (!facts) return std::unexpected(facts.error());
  const auto states = core.reads(target).states();
  if (!states) return failedRead<std::vector<std::string>>(states.error(), AccessibilityError::invalidUIElement);
  return elementAttributeNames(*facts, *states);
}

AccessibilityResult<bool> isAtspiAttributeSettable(AtspiClientCore& core, const AtspiTarget& target,
                                                   std::string_view attribute) {
  const auto listed = [&](const std::vector<std::string>& names) {
    return std::ranges::find(names, attribute) != names.end();
  };
  if (target.control || isApplication(target)) {
    if (!listed(target.control ? controlAttributeNames() : applicationAttributeNames())) {
      return std::unexpected(AccessibilityError::attributeUnsupported);
    }
    return false;
  }
  const auto facts = core.factsOf(target);
  if (!facts) return std::unexpected(facts.error());
  // One state read serves both the list of attributes and the answer.
  const auto states = core.reads(target).states();
  if (!states) return failedRead<bool>(states.error(), AccessibilityError::invalidUIElement);
  if (!listed(elementAttributeNames(*facts, *states))) return std::unexpected(AccessibilityError::attributeUnsupported);
  if (attribute == "AXValue") {
    return facts->role == atspi_role::scrollBar || isAtspiChoosingComboBox(*facts) ||
           ((facts->interfaces & atspi_interface::editableText) != 0 && states->has(atspi_state::editable)) ||
           ((facts->interfaces & atspi_interface::value) != 0 && (facts->interfaces & atspi_interface::text) == 0);
  }
  if (attribute == "AXSelectedTextRange") return (facts->interfaces & atspi_interface::text) != 0;
  if (attribute == "AXSelectedText") {
    return (facts->interfaces & atspi_interface::editableText) != 0 && states->has(atspi_state::editable);
  }
  if (attribute == "AXFocused") return !isWindowRole(facts->role) && states->has(atspi_state::focusable);
  if (attribute == "AXPosition" || attribute == "AXSize") return isWindowRole(facts->role);
  return false;
}

AccessibilityResult<void> writeAtspiAttribute(AtspiClientCore& core, const AtspiTarget& target,
                                              std::string_view attribute, const AccessibilityValue& value) {
  // A window's frame is the window manager's to change: its role decides, without asking the application
  // for its states (one laying itself out answers late).
  if ((attribute == "AXPosition" || attribute == "AXSize") && !target.control && !isApplication(target)) {
    const auto facts = core.factsOf(target);
    if (!facts) return std::unexpected(facts.error());
    if (!isWindowRole(facts->role)) return std::unexpected(AccessibilityError::attributeUnsupported);
    return writeWindowFrame(core, target, attribute, value);
  }
  const auto settable = isAtspiAttributeSettable(core, target, attribute);
  if (!settable) return std::unexpected(settable.error());
  if (!*settable) return std::unexpected(AccessibilityError::attributeUnsupported);
  const auto reads = core.reads(target);
  if (const auto facts = core.factsOf(target); attribute == "AXValue" && facts && facts->role == atspi_role::scrollBar) {
    const auto* number = value.as<double>();
    const auto* integer = value.as<std::int64_t>();
    if (number == nullptr && integer == nullptr) return std::unexpected(AccessibilityError::illegalArgument);
    return writeAtspiScrollBarValue(core, target, number != nullptr ? *number : static_cast<double>(*integer));
  }
  if (const auto facts = core.factsOf(target); attribute == "AXValue" && facts && isAtspiChoosingComboBox(*facts)) {
    return writeAtspiComboBoxValue(core, target, value);
  }
  if (attribute == "AXValue") {
    if (const auto* text = value.as<std::string>()) return written(reads.setTextContents(*text));
    if (const auto* text = value.as<AccessibilityAttributedString>()) return written(reads.setTextContents(text->text));
    const auto* number = value.as<double>();
    const auto* integer = value.as<std::int64_t>();
    if (number == nullptr && integer == nullptr) return std::unexpected(AccessibilityError::illegalArgument);
    const auto written = reads.setCurrentValue(number != nullptr ? *number : static_cast<double>(*integer));
    if (!written) return std::unexpected(accessibilityErrorOf(written.error()));
    return {};
  }
  if (attribute == "AXSelectedTextRange") {
    const auto* range = value.as<AccessibilityRange>();
    if (range == nullptr || range->length < 0) return std::unexpected(AccessibilityError::illegalArgument);
    const auto text = reads.text();
    if (!text) return std::unexpected(accessibilityErrorOf(text.error()));
    const auto start = codePointOfUtf16Offset(*text, range->location);
    const auto end = codePointOfUtf16Offset(*text, range->location + range->length);
    if (!start || !end) return std::unexpected(AccessibilityError::illegalArgument);
    if (*start == *end) return written(reads.setCaretOffset(static_cast<std::int32_t>(*start)));
    return written(reads.setSelection(static_cast<std::int32_t>(*start), static_cast<std::int32_t>(*end)));
  }
  if (attribute == "AXSelectedText") {
    const auto* typed = value.as<std::string>();
    const auto* attributed = value.as<AccessibilityAttributedString>();
    if (typed == nullptr && attributed == nullptr) return std::unexpected(AccessibilityError::illegalArgument);
    return replaceSelectedText(reads, typed != nullptr ? *typed : attributed->text);
  }
  if (attribute == "AXFocused") {
    const auto* focused = value.as<bool>();
    if (focused == nullptr) return std::unexpected(AccessibilityError::illegalArgument);
    // Focus cannot be given away, only taken.
    if (!*focused) return std::unexpected(AccessibilityError::cannotComplete);
    return written(reads.grabFocus());
  }
  return std::unexpected(AccessibilityError::attributeUnsupported);
}

AccessibilityResult<AccessibilityValue> readAtspiParameterizedAttribute(AtspiClientCore& core,
                                                                        const AtspiTarget& target,
                                                                        std::string_view attribute,
                                                                        const AccessibilityValue& parameter) {
  constexpr auto unsupported = AccessibilityError::parameterizedAttributeUnsupported;
  if (attribute != "AXBoundsForRange" || target.control || isApplication(target)) return std::unexpected(unsupported);
  const auto facts = core.factsOf(target);
  if (!facts) return std::unexpected(facts.error());
  if ((facts->interfaces & atspi_interface::text) == 0) return std::unexpected(unsupported);
  const auto* range = parameter.as<AccessibilityRange>();
  if (range == nullptr || range->location < 0 || range->length < 0) {
    return std::unexpected(AccessibilityError::illegalArgument);
  }
  const auto reads = core.reads(target);
  const auto text = reads.text();
  if (!text) return failedRead<AccessibilityValue>(text.error());
  const auto start = codePointOfUtf16Offset(*text, range->location);
  const auto end = codePointOfUtf16Offset(*text, range->location + range->length);
  if (!start || !end) return std::unexpected(AccessibilityError::illegalArgument);
  const auto extents = textRangeExtents(reads, static_cast<std::int32_t>(*start), static_cast<std::int32_t>(*end));
  if (!extents) return std::unexpected(extents.error());
  const auto screen = screenRectOf(core, target, *extents);
  if (!screen) return std::unexpected(screen.error());
  return AccessibilityValue::rect(*screen);
}

AccessibilityResult<std::vector<std::string>> atspiActionNames(AtspiClientCore& core, const AtspiTarget& target) {
  if (target.control) return std::vector<std::string>{"AXPress"};
  if (isApplication(target)) return std::vector<std::string>{};
  const auto facts = core.factsOf(target);
  if (!facts) return std::unexpected(facts.error());
  const auto actions = actionsOf(core, target, *facts);
  if (!actions) return std::unexpected(actions.error());
  std::vector<std::string> names;
  for (const auto& action : *actions) {
    auto name = accessibilityActionName(facts->role, action.name);
    if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
  }
  if ((facts->interfaces & atspi_interface::component) != 0 && !isWindowRole(facts->role)) {
    names.emplace_back("AXScrollToVisible");
  }
  const auto pages = atspiPageActionNames(core, target, *facts);
  if (!pages) return std::unexpected(pages.error());
  names.insert(names.end(), pages->begin(), pages->end());
  const auto pick = atspiChildSelectionActionNames(core, target, *facts);
  if (!pick) return std::unexpected(pick.error());
  names.insert(names.end(), pick->begin(), pick->end());
  return names;
}

AccessibilityResult<void> performAtspiAction(AtspiClientCore& core, const AtspiTarget& target,
                                             std::string_view action) {
  if (isApplication(target) && !target.control) return std::unexpected(AccessibilityError::actionUnsupported);
  const auto facts = core.factsOf(target);
  if (!facts) return std::unexpected(facts.error());
  if (!target.control) {
    if (auto paged = performAtspiPageAction(core, target, *facts, action)) return *paged;
    if (auto picked = performAtspiChildSelection(core, target, *facts, action)) return *picked;
  }
  const auto reads = core.reads(target);
  if (!target.control && action == "AXScrollToVisible" && (facts->interfaces & atspi_interface::component) != 0) {
    const auto scrolled = reads.scrollToVisible();
    // Every component lists the action; a toolkit without ScrollTo (GTK 4) cannot complete it.
    if (!scrolled) return std::unexpected(accessibilityErrorOf(scrolled.error(), AccessibilityError::cannotComplete));
    if (!*scrolled) return std::unexpected(AccessibilityError::cannotComplete);
    return {};
  }
  if (target.control && action != "AXPress") return std::unexpected(AccessibilityError::actionUnsupported);
  const auto actions = actionsOf(core, target, *facts);
  if (!actions) return std::unexpected(actions.error());
  for (std::size_t index = 0; index < actions->size(); ++index) {
    const auto& name = (*actions)[index].name;
    const bool chosen = target.control ? name == namesOf(*target.control).windowAction
                                       : accessibilityActionName(facts->role, name) == action;
    if (!chosen) continue;
    const auto done = reads.doAction(static_cast<std::int32_t>(index));
    if (!done) return std::unexpected(accessibilityErrorOf(done.error(), AccessibilityError::actionUnsupported));
    if (!*done) return std::unexpected(AccessibilityError::cannotComplete);
    if (action == "AXPress" && !target.control) closeQtMenuOfPressedItem(core, target, facts->role);
    return {};
  }
  return std::unexpected(AccessibilityError::actionUnsupported);
}

}  // namespace platform
