#include "platform/accessibility/atspi/atspi_read_ahead.hpp"

#include "platform/accessibility/atspi/atspi_cache_items.hpp"
#include "platform/accessibility/atspi/atspi_screen_extents.hpp"
#include "platform/accessibility/atspi/atspi_visible_run.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kAheadAccessible = "org.a11y.atspi.Accessible";
constexpr std::string_view kAheadText = "org.a11y.atspi.Text";
constexpr std::string_view kAheadValue = "org.a11y.atspi.Value";

bool asksAny(std::span<const std::string> attributes, std::initializer_list<std::string_view> names) {
  return std::ranges::any_of(attributes, [&](const std::string& attribute) {
    return std::ranges::find(names, std::string_view(attribute)) != names.end();
  });
}

// Which reads the attributes need, as atspi_attributes.cpp makes them.
struct AtspiAheadNeeds {
  explicit AtspiAheadNeeds(std::span<const std::string> attributes)
      : states(asksAny(attributes, {"AXRole", "AXSubrole", "AXEnabled", "AXFocused", "AXSelected", "AXExpanded",
                                    "AXDisclosing", "AXMain", "AXModal", "AXValue"})),
        frames(asksAny(attributes, {"AXPosition", "AXSize", "AXFrame"})),
        properties(frames || asksAny(attributes, {"AXTitle", "AXDescription", "AXIdentifier", "AXParent", "AXWindow",
                                                  "AXTopLevelUIElement"})),
        children(asksAny(attributes, {"AXChildren", "AXRows"})),
        visibleChildren(asksAny(attributes, {"AXVisibleChildren"})),
        values(asksAny(attributes, {"AXValue", "AXNumberOfCharacters"})) {}
  bool states;
  bool frames;
  // The accessible's properties: its name and the like, and its parent, which leads to its window.
  bool properties;
  bool children;
  // Its children's extents, which tell those that show.
  bool visibleChildren;
  bool values;
};

constexpr std::string_view kAheadAction = "org.a11y.atspi.Action";

// The elements of the targets that read from their own object: application elements and window controls
// read little, and that from elsewhere.
std::vector<const AtspiTarget*> elementTargets(std::span<const AtspiTarget> targets) {
  std::vector<const AtspiTarget*> elements;
  for (const auto& target : targets) {
    if (!target.control && target.object.path != kAtspiRootPath && target.batch != nullptr) elements.push_back(&target);
  }
  return elements;
}

void requestFacts(AtspiReplies& replies, const AtspiTarget& target) {
  replies.request(target.object, kAheadAccessible, "GetRole", nullptr, "(u)", target.timeout);
  replies.request(target.object, kAheadAccessible, "GetInterfaces", nullptr, "(as)", target.timeout);
}

// The window-relative extents of an object of the target's application, as its reads ask them.
void requestExtentsOf(AtspiReplies& replies, const AtspiObject& object, const AtspiTarget& relative) {
  requestWindowExtents(replies, object, windowCoordinatesOf(relative.toolkit), relative.timeout);
}

void requestChildren(AtspiReplies& replies, const AtspiTarget& target) {
  replies.request(target.object, kAheadAccessible, "GetChildren", nullptr, "(a(so))", target.timeout);
}

// What telling the target's children that show measures: each child's extents, once its list is in the
// batch, for a list short enough to be measured child by child (atspi_visible_run.hpp). Asked for every
// target at once, where each target's read would ask its own children's in a round trip of its own.
void requestChildExtents(AtspiClientCore& core, AtspiReplies& replies, const AtspiTarget& target) {
  if (!replies.find(target.object, kAheadAccessible, "GetChildren", nullptr)) return;
  const auto children = core.reads(target).children();
  if (!children || children->size() >= kAtspiLongChildList) return;
  for (const auto& child : *children) requestExtentsOf(replies, child, target);
}

// The toplevel whose offset the target's window-relative extents can be made with from its screen ones
// (atspi_screen_extents.hpp): where its toolkit measures so and its place is known, for an element that
// is not its window or popup (those measure their frame on the screen).
std::optional<AtspiObject> screenMeasuredToplevel(AtspiClientCore& core, const AtspiTarget& target) {
  if (!core.knowsWindowOf(target) || !core.measuresWindowFromScreen(target)) return std::nullopt;
  const auto place = core.placeOf(target);
  if (!place || !*place) return std::nullopt;
  const auto& toplevel = (*place)->popup ? *(*place)->popup : (*place)->window;
  if (toplevel == target.object) return std::nullopt;
  return toplevel;
}

}  // namespace

void readAtspiAttributesAhead(AtspiClientCore& core, std::span<const AtspiTarget> targets,
                              std::span<const std::string> attributes) {
  const auto elements = elementTargets(targets);
  if (elements.empty()) return;
  auto& replies = elements.front()->batch->replies;
  const AtspiAheadNeeds needs(attributes);
  readCachedItemsAhead(core, elements);

  // What depends on an element's facts and window: the text or value behind "AXValue", and the
  // window's name and extents. Asked in the first batch already where those are known.
  std::vector<const AtspiTarget*> texts;
  const auto requestDependent = [&](const AtspiTarget& target) {
    const auto facts = core.factsOf(target);
    if (!facts) return;
    if (needs.values && (facts->interfaces & atspi_interface::text) != 0) {
      // A password's text is never asked for; the others' in one call where the toolkit has an end offset
      // that reads to the end.
      const auto end = isSecretTextRole(facts->role) ? std::nullopt : core.textEndOffsetOf(target);
      if (end) {
        replies.request(target.object, kAheadText, "GetText", g_variant_new("(ii)", 0, *end), "(s)", target.timeout);
      } else if (!isSecretTextRole(facts->role)) {
        requestPropertiesOf(replies, target.toolkit, target.object, kAheadText, target.timeout);
        texts.push_back(&target);
      }
    } else if (needs.values && (facts->interfaces & atspi_interface::value) != 0) {
      requestPropertiesOf(replies, target.toolkit, target.object, kAheadValue, target.timeout);
    }
    if (!needs.frames) return;
    const auto window = core.windowElementOf(target);
    if (!window || !*window) return;
    // Its name and size tell its X window when that is not known yet; a popup's tell the popup window
    // its elements are placed on, or that it shows none (a closed menu).
    requestPropertiesOf(replies, target.toolkit, (*window)->object, kAheadAccessible, target.timeout);
    requestExtentsOf(replies, (*window)->object, target);
    const auto popup = core.popupElementOf(target);
    if (!popup || !*popup) return;
    requestPropertiesOf(replies, target.toolkit, (*popup)->object, kAheadAccessible, target.timeout);
    requestExtentsOf(replies, (*popup)->object, target);
  };

  std::vector<const AtspiTarget*> later;
  AtspiScreenExtents screenExtents(replies);
  for (const auto* target : elements) {
    const auto& object = target->object;
    const bool knowsFacts = core.knowsFactsOf(*target);
    if (knowsFacts && (!needs.frames || core.knowsWindowOf(*target))) {
      requestDependent(*target);
    } else {
      later.push_back(target);
    }
    if (!knowsFacts) requestFacts(replies, *target);
    if (needs.states) replies.request(object, kAheadAccessible, "GetState", nullptr, "(au)", target->timeout);
    if (needs.properties) requestPropertiesOf(replies, target->toolkit, object, kAheadAccessible, target->timeout);
    // With its properties the element says how many children it has: a leaf's list is not asked for,
    // and an element's that had children when last counted is asked for at once.
    if (needs.children && (!needs.properties || core.hadChildren(*target))) requestChildren(replies, *target);
    if (!needs.frames) continue;
    if (const auto toplevel = screenMeasuredToplevel(core, *target)) {
      screenExtents.add(object, *toplevel, target->timeout);
    } else {
      requestExtentsOf(replies, object, *target);
    }
  }
  screenExtents.request();
  replies.collect(*core.bus);
  screenExtents.resolve();

  for (const auto* target : later) requestDependent(*target);
  if (needs.children && needs.properties) {
    for (const auto* target : elements) {
      const auto count = replies.int32Property(target->object, kAheadAccessible, "ChildCount");
      if (count) core.noteChildren(*target, *count != 0);
      if (count != 0) requestChildren(replies, *target);
    }
  }
  replies.collect(*core.bus);

  if (needs.visibleChildren) {
    for (const auto* target : elements) requestChildExtents(core, replies, *target);
  }
  for (const auto* target : texts) {
    const auto count = replies.int32Property(target->object, kAheadText, "CharacterCount");
    if (!count) continue;
    replies.request(target->object, kAheadText, "GetText", g_variant_new("(ii)", 0, *count), "(s)", target->timeout);
  }
  replies.collect(*core.bus);
}

void readAtspiActionsAhead(AtspiClientCore& core, std::span<const AtspiTarget> targets) {
  const auto elements = elementTargets(targets);
  if (elements.empty()) return;
  auto& replies = elements.front()->batch->replies;
  readCachedItemsAhead(core, elements);
  for (const auto* target : elements) {
    if (!core.knowsFactsOf(*target)) requestFacts(replies, *target);
  }
  replies.collect(*core.bus);
  for (const auto* target : elements) {
    const auto facts = core.factsOf(*target);
    if (facts && (facts->interfaces & atspi_interface::action) != 0) {
      replies.request(target->object, kAheadAction, "GetActions", nullptr, "(a(sss))", target->timeout);
    }
  }
  replies.collect(*core.bus);
}

void readAtspiSettableAhead(AtspiClientCore& core, std::span<const AtspiTarget> targets) {
  const auto elements = elementTargets(targets);
  if (elements.empty()) return;
  auto& replies = elements.front()->batch->replies;
  readCachedItemsAhead(core, elements);
  for (const auto* target : elements) {
    if (!core.knowsFactsOf(*target)) requestFacts(replies, *target);
    replies.request(target->object, kAheadAccessible, "GetState", nullptr, "(au)", target->timeout);
  }
  replies.collect(*core.bus);
}

void readExtentsAhead(AtspiClientCore& core, const AtspiTarget& relative, std::span<const AtspiObject> objects) {
  if (relative.batch == nullptr) return;
  for (const auto& object : objects) requestExtentsOf(relative.batch->replies, object, relative);
  relative.batch->replies.collect(*core.bus);
}

void readAncestryAhead(AtspiClientCore& core, const AtspiTarget& relative, const AtspiObject& object, bool children) {
  if (relative.batch == nullptr) return;
  auto& replies = relative.batch->replies;
  // Its properties, read with it already, name its parent.
  if (!replies.property(object, kAheadAccessible, "Parent")) replies.requestProperty(object, kAheadAccessible, "Parent", relative.timeout);
  requestExtentsOf(replies, object, relative);
  if (children) replies.request(object, kAheadAccessible, "GetChildren", nullptr, "(a(so))", relative.timeout);
  replies.collect(*core.bus);
}

void readChildrenAtAhead(AtspiClientCore& core, const AtspiTarget& target, std::int32_t from, std::int32_t to) {
  if (target.batch == nullptr) return;
  for (auto index = from; index < to; ++index) {
    target.batch->replies.request(target.object, kAheadAccessible, "GetChildAtIndex", g_variant_new("(i)", index),
                                  "((so))", target.timeout);
  }
  target.batch->replies.collect(*core.bus);
}

}  // namespace platform
