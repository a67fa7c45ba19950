#include "app/computer_use/window_resolution/window_search.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/computer_use/window_resolution/window_resolver.hpp"

namespace wayfern {
namespace {

using platform::AccessibilityElement;
using platform::AccessibilityError;
using Case = ComputerInspectFailure::Case;

AccessibilityFailureCode codeOf(AccessibilityError error) {
  return AccessibilityFailureCode::fromStatus(platform::accessibilityStatus(error));
}

// The roles below a window that can be a window-server window of their own.
bool isSurfaceRole(std::string_view role) {
  return role == "AXSheet" || role == "AXDrawer" || role == "AXWindow" || role == "AXPopover";
}

ComputerInspectFailure incompleteWith(std::uint32_t windowID, std::vector<AccessibilityFailureCode> codes) {
  ComputerInspectFailure failure(Case::accessibilityWindowEnumerationIncomplete, windowID);
  failure.codes = std::move(codes);
  return failure;
}

}  // namespace

ComputerInspectFailure MacOSComputerWindowSearch::notFound() const {
  if (!incomplete) return reader.failure(Case::accessibilityWindowMissing);
  auto failure = incompleteWith(reader.windowID, codes);
  std::vector<AccessibilityElement> asked;
  for (const auto& element : unnumbered) {
    if (asked.size() == kMaximumExplainedElements) break;
    if (std::ranges::find(asked, element) != asked.end()) continue;
    asked.push_back(element);
    auto reason = client.windowNumberFailureReason(element);
    if (reason && std::ranges::find(failure.reasons, *reason) == failure.reasons.end()) {
      failure.reasons.push_back(std::move(*reason));
    }
  }
  return failure;
}

MacOSComputerWindowSearch::Found MacOSComputerWindowSearch::searchWindowList(
    const std::vector<AccessibilityElement>& windows) {
  std::vector<AccessibilityFailureCode> unreadable;
  std::vector<AccessibilityElement> matches;
  for (const auto& window : windows) {
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    const auto number = client.windowNumber(window);
    if (!number) {
      unreadable.push_back(codeOf(number.error()));
      unnumbered.push_back(window);
    } else if (*number == reader.windowID) {
      matches.push_back(window);
    }
  }
  COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
  if (matches.size() == 1) return matches.front();
  if (matches.size() > 1) {
    auto failure = reader.failure(Case::accessibilityWindowAmbiguous);
    failure.count = static_cast<std::int64_t>(matches.size());
    return std::unexpected(std::move(failure));
  }
  if (!unreadable.empty()) {
    incomplete = true;
    codes.insert(codes.end(), unreadable.begin(), unreadable.end());
  }
  return std::nullopt;
}

MacOSComputerWindowSearch::Found MacOSComputerWindowSearch::searchWindowSurfaces(
    const std::vector<AccessibilityElement>& windows) {
  std::vector<AccessibilityElement> queue = windows;
  std::vector<AccessibilityFailureCode> unreadable;
  bool invalidValue = false;
  std::vector<AccessibilityElement> matches;
  for (std::size_t index = 0; index < queue.size(); ++index) {
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    if (index == MacOSComputerWindowResolver::kMaximumSurfaceElements) {
      incomplete = true;
      return std::nullopt;
    }
    const auto children = client.copyAttributeValue(queue[index], "AXChildren");
    std::vector<AccessibilityElement> elements;
    if (!children) {
      if (children.error() != AccessibilityError::noValue && children.error() != AccessibilityError::attributeUnsupported) {
        unreadable.push_back(codeOf(children.error()));
      }
    } else if (auto array = children->elementArray()) {
      elements = std::move(*array);
    } else {
      invalidValue = true;
    }
    for (const auto& child : elements) {
      if (std::ranges::find(queue, child) != queue.end()) continue;
      COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
      const auto role = client.copyAttributeValue(child, "AXRole");
      if (!role) {
        unreadable.push_back(codeOf(role.error()));
        continue;
      }
      const auto* roleText = role->as<std::string>();
      if (roleText == nullptr || !isSurfaceRole(*roleText)) continue;
      queue.push_back(child);
      const auto number = client.windowNumber(child);
      if (!number) {
        unreadable.push_back(codeOf(number.error()));
        unnumbered.push_back(child);
      } else if (*number == reader.windowID) {
        matches.push_back(child);
      }
    }
  }
  if (matches.size() == 1) return matches.front();
  if (matches.size() > 1) {
    auto failure = reader.failure(Case::accessibilityWindowAmbiguous);
    failure.count = static_cast<std::int64_t>(matches.size());
    return std::unexpected(std::move(failure));
  }
  if (!unreadable.empty() || invalidValue) {
    incomplete = true;
    codes.insert(codes.end(), unreadable.begin(), unreadable.end());
  }
  return std::nullopt;
}

MacOSComputerWindowSearch::Found MacOSComputerWindowSearch::searchFocusAttributes(
    const AccessibilityElement& application) {
  struct FocusAttribute {
    std::string_view name;
    ComputerAccessibilityAttribute attribute;
  };
  static constexpr std::array kFocusAttributes{
      FocusAttribute{"AXFocusedWindow", ComputerAccessibilityAttribute::window},
      FocusAttribute{"AXMainWindow", ComputerAccessibilityAttribute::window},
      FocusAttribute{"AXFocusedUIElement", ComputerAccessibilityAttribute::focused},
  };
  std::vector<AccessibilityFailureCode> unreadable;
  bool invalidValue = false;
  for (const auto& [name, attribute] : kFocusAttributes) {
    const auto value = reader.copyAttributeValue(application, name, attribute, true);
    if (!value) {
      const auto& failure = value.error();
      if (failure.kind == Case::accessibilityReadFailed) {
        if (failure.code == AccessibilityFailureCode::Case::apiDisabled) {
          return std::unexpected(reader.failure(Case::accessibilityPermissionDenied));
        }
        unreadable.push_back(failure.code);
        continue;
      }
      if (failure.kind == Case::accessibilityValueInvalid) {
        invalidValue = true;
        continue;
      }
      return std::unexpected(failure);
    }
    if (!*value) continue;
    const auto* element = (*value)->as<AccessibilityElement>();
    if (element == nullptr) {
      invalidValue = true;
      continue;
    }
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    const auto owner = client.getPid(*element);
    if (!owner) {
      if (owner.error() == AccessibilityError::apiDisabled) {
        return std::unexpected(reader.failure(Case::accessibilityPermissionDenied));
      }
      unreadable.push_back(codeOf(owner.error()));
      continue;
    }
    if (*owner != processID) continue;
    const auto number = client.windowNumber(*element);
    if (!number) {
      unreadable.push_back(codeOf(number.error()));
      unnumbered.push_back(*element);
      continue;
    }
    COMPUTER_INSPECT_CHECK(reader.checkCancellationAndDeadline());
    if (*number == reader.windowID) return *element;
  }
  if (!unreadable.empty() || invalidValue) {
    incomplete = true;
    codes.insert(codes.end(), unreadable.begin(), unreadable.end());
  }
  return std::nullopt;
}

}  // namespace wayfern
