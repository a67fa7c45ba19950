#pragma once
// MacOSComputerRelatedWindowAXFacts: what the accessibility tree of the windows' owner says each one
// is (a kind from roles, a label a person would read, and for a sheet the window a capture starts
// from), and the kind a window-server layer implies when the tree says nothing.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "app/computer_use/observation/related_windows/related_window_record.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

// The accessibility walk over the owner's windows stops at this many elements.
inline constexpr std::size_t kMaximumRelatedSurfaceEntries = 64;
inline constexpr std::size_t kMaximumRelatedWindowLabelLength = 200;
inline constexpr double kRelatedWindowMessagingTimeoutSeconds = 0.5;

struct MacOSComputerRelatedWindowAXFacts {
  std::optional<ComputerRelatedWindowKind> kind;
  std::optional<std::string> label;
  std::optional<std::uint32_t> captureRootWindowID;

  // The facts of those records' windows whose element was found. Blocking. Never fails: no trust, an
  // empty list, records of more than one process or an unreadable window list give an empty map.
  static std::map<std::uint32_t, MacOSComputerRelatedWindowAXFacts> read(
      platform::AccessibilityClient& client, std::span<const MacOSComputerRelatedWindowListRecord> records);

  friend bool operator==(const MacOSComputerRelatedWindowAXFacts&, const MacOSComputerRelatedWindowAXFacts&) = default;
};

// From "AXRole" and "AXSubrole"; nothing when the roles say nothing.
std::optional<ComputerRelatedWindowKind> relatedWindowKindOfRoles(const std::optional<std::string>& role,
                                                                  const std::optional<std::string>& subrole);
// Title, description and role description with their white space collapsed, repeats dropped, joined by
// " — " and cut at 200 characters; nothing when no text is left.
std::optional<std::string> relatedWindowLabel(std::span<const std::optional<std::string>> texts);
// `menu`, `tooltip`, `dialog` or `floatingWindow` for the layers of those kinds; nothing for others.
std::optional<ComputerRelatedWindowKind> relatedWindowKindForLevel(std::int64_t layer);

}  // namespace wayfern
