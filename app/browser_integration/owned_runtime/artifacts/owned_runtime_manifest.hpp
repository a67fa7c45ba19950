#pragma once
// The closed manifest of the owned runtime ("BrowserRuntime/owned-runtime-manifest.json"): exactly the keys
// "schemaVersion" (2), "architecture" ("universal" or the launched one), "nodeVersion" (the pinned version)
// and "files" (1 to 128 entries of exactly "path", "sha256" and "bytes", no path twice).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/browser_integration/owned_runtime/artifacts/macos_owned_browser_runtime_artifact_failure.hpp"

namespace foundation {
class Json;
}

namespace wayfern {

struct OwnedRuntimeManifestEntry {
  std::string path;
  std::string sha256;
  std::uint64_t bytes = 0;
  friend bool operator==(const OwnedRuntimeManifestEntry&, const OwnedRuntimeManifestEntry&) = default;
};

struct OwnedRuntimeManifestRules {
  std::string_view architectureName;  // "arm64" or "x86_64"
  std::string_view nodeVersion;
  std::string_view manifestPath;  // names the manifest in failures
  std::string_view resourcePath;  // names the resource folder in a parse failure
};

// The entries in file order; a text that is no JSON fails manifestInvalid at the resource folder with the
// parser's text, a shape the rules refuse fails at the manifest.
std::expected<std::vector<OwnedRuntimeManifestEntry>, MacOSOwnedBrowserRuntimeArtifactFailure>
decodeOwnedRuntimeManifest(std::string_view text, const OwnedRuntimeManifestRules& rules);

// Not empty, no leading "/", only ASCII letters, digits, ".", "-", "_" and "/", no empty, "." or ".." component.
bool isSafeRelativePath(std::string_view path);

// A JSON number (never a boolean) between 0 and 2 to the 63rd inclusive without a fraction.
std::optional<std::uint64_t> manifestNonNegativeInteger(const foundation::Json& value);

}  // namespace wayfern
