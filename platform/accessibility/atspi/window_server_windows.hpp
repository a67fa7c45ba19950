#pragma once
// The windows of an application that shows nothing on the accessibility bus (a plain X11 program, a
// terminal that exposes no tree) as accessibility elements all the same, from what the window server
// knows of them: its application element answers its windows and its focused window (the active one,
// else its topmost shown window), and each window answers its role, title, frame and minimised state,
// with no children. Such a window's element carries its X window in its path, which no AT-SPI object
// path can be.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/accessibility/accessibility_client.hpp"

namespace platform {

struct AtspiClientCore;

// The X window an element made by `windowServerWindowElement` stands for; none for any other element.
std::optional<std::uint32_t> windowServerWindowOf(const AccessibilityElement& element);
AccessibilityElement windowServerWindowElement(std::int32_t processID, std::uint32_t windowID);

// Whether `element` is the application element of a process that the accessibility bus does not show.
bool isApplicationWithoutTree(AtspiClientCore& core, const AccessibilityElement& element);
// A window the window server stands in for has no contents, unless the accessibility bus is gone or its
// application registered on one that went away: then they are out of reach (`apiDisabled`), not empty.
AccessibilityResult<void> windowServerWindowContentsReachable(AtspiClientCore& core, const AccessibilityElement& element);

// An attribute of such an application's element, or of one of its windows' elements.
AccessibilityResult<AccessibilityValue> windowServerAttribute(AtspiClientCore& core, const AccessibilityElement& element,
                                                              std::string_view attribute);

// A window's frame ("AXPosition" or "AXSize") asked of the window manager, the same for every window.
AccessibilityResult<void> writeWindowServerWindow(AtspiClientCore& core, std::uint32_t windowID, std::string_view attribute,
                                                  const AccessibilityValue& value);

}  // namespace platform
