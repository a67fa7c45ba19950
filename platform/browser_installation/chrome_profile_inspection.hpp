#pragma once
// What a Chrome profile records about the extension, read from its "Preferences" and "Secure
// Preferences" (each twice, so a rewrite by Chrome during the reading is noticed rather than blamed on
// the extension) and the unpacked extension's manifest. Never fails: every problem is evidence.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"
#include "platform/browser_installation/chrome_installation_evidence.hpp"
#include "platform/browser_installation/installation_error.hpp"

namespace platform {

BrowserChromeInstallationEvidence inspectChromeProfile(const std::filesystem::path& profileDirectory,
                                                       const std::string& profileDisplayName,
                                                       std::string_view extensionIdentifier);

// "extensions" → "settings" → the identifier; nothing when a level is absent; corrupt when a level
// holds something other than an object.
std::expected<std::optional<foundation::JsonObject>, InstallationError> chromeExtensionSettingsEntry(
    const foundation::JsonObject& preferences, std::string_view extensionIdentifier);

// Both absent, or both present and equal as JSON (numbers by value).
bool chromeExtensionEntriesEqual(const std::optional<foundation::JsonObject>& a,
                                 const std::optional<foundation::JsonObject>& b);

// Nothing for a malformed version (1 to 4 dot-separated decimal pieces of at most 65535), else
// whether it is 1.0.5 or later.
std::optional<bool> chromeExtensionVersionMeetsMinimum(std::string_view version);

}  // namespace platform
