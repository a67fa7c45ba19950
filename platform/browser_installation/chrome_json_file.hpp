#pragma once
// The one reader of Chrome's JSON files (Local State, Preferences, manifests): at most 32 MiB, the top
// level an object. Every error it returns names the file it was reading.
#include <expected>
#include <filesystem>
#include <optional>

#include "foundation/json/json.hpp"
#include "platform/browser_installation/installation_error.hpp"

namespace platform {

inline constexpr std::size_t kChromeJSONFileMaximumBytes = 33'554'432;

// Too large: file-read-too-large; not JSON: corrupt with the parser's error underneath; a top level that
// is no object: corrupt; a file that cannot be read: the errno's code.
std::expected<foundation::JsonObject, InstallationError> readChromeJSONDictionary(const std::filesystem::path& path);
// The same, with a file that does not exist as nothing.
std::expected<std::optional<foundation::JsonObject>, InstallationError> readOptionalChromeJSONDictionary(
    const std::filesystem::path& path);

}  // namespace platform
