#include "app/computer_use/observation/related_windows/related_window_ax_facts.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "app/computer_use/window_resolution/target_window_record.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using Kind = ComputerRelatedWindowKind;
using platform::AccessibilityElement;

struct SurfaceEntry {
  AccessibilityElement element;
  std::optional<std::uint32_t> topLevelWindowID;
  std::optional<Kind> kind;
};

std::optional<std::string> textAttribute(platform::AccessibilityClient& client, const AccessibilityElement& element,
                                         std::string_view attribute) {
  const auto value = client.copyAttributeValue(element, attribute);
  if (!value) return std::nullopt;
  const auto* text = value->as<std::string>();
  if (text == nullptr) return std::nullopt;
  return *text;
}

std::optional<Kind> kindOf(platform::AccessibilityClient& client, const AccessibilityElement& element) {
  return relatedWindowKindOfRoles(textAttribute(client, element, "AXRole"), textAttribute(client, element, "AXSubrole"));
}

std::optional<std::string> labelOf(platform::AccessibilityClient& client, const AccessibilityElement& element) {
  const std::array texts{textAttribute(client, element, "AXTitle"), textAttribute(client, element, "AXDescription"),
                         textAttribute(client, element, "AXRoleDescription")};
  return relatedWindowLabel(texts);
}

std::optional<std::uint32_t> windowNumberOf(platform::AccessibilityClient& client, const AccessibilityElement& element) {
  const auto number = client.windowNumber(element);
  if (!number) return std::nullopt;
  return *number;
}

// Breadth first from each window, over the children that have a kind, until 64 entries exist.
std::vector<SurfaceEntry> walkSurfaces(platform::AccessibilityClient& client, const std::vector<AccessibilityElement>& windows) {
  std::vector<SurfaceEntry> entries;
  for (const auto& window : windows) {
    if (entries.size() >= kMaximumRelatedSurfaceEntries) break;
    const auto topLevel = windowNumberOf(client, window);
    std::deque<AccessibilityElement> queue{window};
    std::vector<AccessibilityElement> taken;
    while (!queue.empty() && entries.size() < kMaximumRelatedSurfaceEntries) {
      const auto element = queue.front();
      queue.pop_front();
      if (std::ranges::find(taken, element) != taken.end()) continue;
      taken.push_back(element);
      entries.push_back({element, topLevel, kindOf(client, element)});
      const auto children = client.copyAttributeValue(element, "AXChildren");
      if (!children) continue;
      for (const auto& child : children->elementArray().value_or(std::vector<AccessibilityElement>{})) {
        if (entries.size() + queue.size() >= kMaximumRelatedSurfaceEntries) break;
        if (kindOf(client, child)) queue.push_back(child);
      }
    }
  }
  return entries;
}

bool isWhiteSpace(char32_t scalar) {
  return scalar == U' ' || (scalar >= U'\t' && scalar <= U'\r') || scalar == U'\u00A0' || scalar == U'\u1680' ||
         (scalar >= U'\u2000' && scalar <= U'\u200A') || scalar == U'\u2028' || scalar == U'\u2029' ||
         scalar == U'\u202F' || scalar == U'\u205F' || scalar == U'\u3000' || scalar == U'\u0085';
}

std::string collapsedWhiteSpace(std::string_view text) {
  std::string collapsed;
  bool pendingSpace = false;
  for (const char32_t scalar : foundation::text::scalars(text)) {
    if (isWhiteSpace(scalar)) {
      pendingSpace = !collapsed.empty();
      continue;
    }
    if (pendingSpace) collapsed.push_back(' ');
    pendingSpace = false;
    foundation::text::appendUTF8(collapsed, scalar);
  }
  return collapsed;
}

}  // namespace

std::optional<ComputerRelatedWindowKind> relatedWindowKindOfRoles(const std::optional<std::string>& role,
                                                                  const std::optional<std::string>& subrole) {
  if (role == "AXSheet") return Kind::sheet;
  if (role == "AXPopover") return Kind::popover;
  if (subrole == "AXDialog" || subrole == "AXSystemDialog") return Kind::dialog;
  if (subrole == "AXFloatingWindow" || subrole == "AXSystemFloatingWindow") return Kind::floatingWindow;
  if (!role) return std::nullopt;
  if (role == "AXWindow") return Kind::window;
  return std::nullopt;
}

std::optional<std::string> relatedWindowLabel(std::span<const std::optional<std::string>> texts) {
  std::vector<std::string> parts;
  for (const auto& text : texts) {
    if (!text) continue;
    auto collapsed = collapsedWhiteSpace(*text);
    if (!collapsed.empty() && std::ranges::find(parts, collapsed) == parts.end()) parts.push_back(std::move(collapsed));
  }
  if (parts.empty()) return std::nullopt;
  std::string joined;
  for (const auto& part : parts) {
    if (!joined.empty()) joined += " \u2014 ";
    joined += part;
  }
  std::string label;
  std::size_t characters = 0;
  for (const char32_t scalar : foundation::text::scalars(joined)) {
    if (characters++ == kMaximumRelatedWindowLabelLength) break;
    foundation::text::appendUTF8(label, scalar);
  }
  return label;
}

std::optional<ComputerRelatedWindowKind> relatedWindowKindForLevel(std::int64_t layer) {
  const auto kind = relatedWindowKind(layer);
  if (kind == ComputerRelatedWindowKind::window) return std::nullopt;
  return kind;
}

std::map<std::uint32_t, MacOSComputerRelatedWindowAXFacts> MacOSComputerRelatedWindowAXFacts::read(
    platform::AccessibilityClient& client, std::span<const MacOSComputerRelatedWindowListRecord> records) {
  std::map<std::uint32_t, MacOSComputerRelatedWindowAXFacts> facts;
  if (records.empty() || !client.isProcessTrusted()) return facts;
  const auto processID = records.front().processID;
  if (!std::ranges::all_of(records, [processID](const auto& record) { return record.processID == processID; })) return facts;
  const auto application = client.applicationElement(processID);
  if (!client.setMessagingTimeout(application, kRelatedWindowMessagingTimeoutSeconds)) return facts;
  const auto windows = client.copyAttributeValue(application, "AXWindows");
  if (!windows) return facts;
  const auto windowElements = windows->elementArray();
  if (!windowElements) return facts;

  std::set<std::uint32_t> numbers;
  for (const auto& record : records) numbers.insert(record.windowID);
  std::map<std::uint32_t, std::set<std::uint32_t>> sheetTopLevels;
  for (const auto& entry : walkSurfaces(client, *windowElements)) {
    const auto number = windowNumberOf(client, entry.element);
    if (!number || !numbers.contains(*number)) continue;
    const bool sheet = entry.kind == Kind::sheet;
    facts[*number] = {entry.kind, labelOf(client, entry.element), sheet ? entry.topLevelWindowID : std::nullopt};
    if (sheet && entry.topLevelWindowID && *entry.topLevelWindowID != *number) {
      sheetTopLevels[*number].insert(*entry.topLevelWindowID);
    }
  }
  // A sheet reached from two windows cannot say which one a capture starts from.
  for (const auto& [number, topLevels] : sheetTopLevels) {
    auto& sheet = facts[number];
    sheet.kind = Kind::sheet;
    sheet.captureRootWindowID = topLevels.size() == 1 ? std::optional(*topLevels.begin()) : std::nullopt;
  }
  return facts;
}

}  // namespace wayfern
