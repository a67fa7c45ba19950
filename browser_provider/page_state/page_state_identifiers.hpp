#pragma once
// Identifiers made for page state: a fixed prefix and a fresh random UUID in lower case.
#include <string>
#include <string_view>

namespace browser_provider {

inline constexpr std::string_view kInspectionSnapshotPrefix = "snapshot-";
inline constexpr std::string_view kElementReferencePrefix = "element-";
inline constexpr std::string_view kVisibleTextSnapshotPrefix = "visible-text-snapshot-";
inline constexpr std::string_view kLocatorSnapshotPrefix = "locator-snapshot-";
inline constexpr std::string_view kLocatorElementPrefix = "locator-element-";
inline constexpr std::string_view kImageReferencePrefix = "image-";

std::string newPageStateIdentifier(std::string_view prefix);

}  // namespace browser_provider
