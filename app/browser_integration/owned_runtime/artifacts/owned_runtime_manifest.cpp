#include "app/browser_integration/owned_runtime/artifacts/owned_runtime_manifest.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Failure = MacOSOwnedBrowserRuntimeArtifactFailure;
using Kind = Failure::Kind;
using Failed = std::unexpected<Failure>;

constexpr std::size_t kMaximumFiles = 128;
constexpr std::uint64_t kLargestManifestInteger = std::uint64_t{1} << 63;
constexpr std::string_view kOwnedPrefix = "BrowserRuntime/Owned/";

bool hasExactlyKeys(const foundation::JsonObject& object, std::initializer_list<std::string_view> keys) {
  if (object.size() != keys.size()) return false;
  for (const auto key : keys) {
    if (!object.contains(key)) return false;
  }
  return true;
}

bool isLowercaseHexDigest(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool hasAllowedPrefix(std::string_view path, std::string_view nodeVersion) {
  const std::string nodePrefix = "BrowserRuntime/Node/" + std::string(nodeVersion) + "/";
  return path.starts_with(kOwnedPrefix) || path.starts_with(nodePrefix);
}

std::optional<OwnedRuntimeManifestEntry> decodeEntry(const foundation::Json& value, std::string_view nodeVersion) {
  const auto* object = value.ifObject();
  if (object == nullptr || !hasExactlyKeys(*object, {"path", "sha256", "bytes"})) return std::nullopt;
  const auto* path = foundation::findString(*object, "path");
  const auto* sha256 = foundation::findString(*object, "sha256");
  const auto bytes = manifestNonNegativeInteger(*foundation::findMember(*object, "bytes"));
  if (path == nullptr || sha256 == nullptr || !bytes || !isSafeRelativePath(*path) ||
      !hasAllowedPrefix(*path, nodeVersion) || !isLowercaseHexDigest(*sha256)) {
    return std::nullopt;
  }
  return OwnedRuntimeManifestEntry{*path, *sha256, *bytes};
}

}  // namespace

bool isSafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  constexpr std::string_view kAllowed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_/";
  if (path.find_first_not_of(kAllowed) != std::string_view::npos) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('/', start);
    const std::string_view component = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (component.empty() || component == "." || component == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::optional<std::uint64_t> manifestNonNegativeInteger(const foundation::Json& value) {
  if (const auto* integer = value.ifInteger()) {
    if (*integer >= 0) return static_cast<std::uint64_t>(*integer);
  } else if (const auto* large = value.ifUnsignedInteger()) {
    if (*large <= kLargestManifestInteger) return *large;
  } else if (const auto* number = value.ifNumber()) {
    // 2 to the 63rd is exact as a double; anything integral at or below it converts exactly.
    if (std::isfinite(*number) && *number >= 0 && *number <= 9223372036854775808.0 && std::trunc(*number) == *number) {
      return static_cast<std::uint64_t>(*number);
    }
  }
  return std::nullopt;
}

std::expected<std::vector<OwnedRuntimeManifestEntry>, MacOSOwnedBrowserRuntimeArtifactFailure>
decodeOwnedRuntimeManifest(std::string_view text, const OwnedRuntimeManifestRules& rules) {
  // The platform reader this stands in for keeps the last of repeated members.
  const auto parsed = foundation::readJson(text, {.duplicateMembers = foundation::DuplicateMemberPolicy::keepLast});
  if (!parsed) {
    return Failed(Failure{Kind::manifestInvalid, std::string(rules.resourcePath),
                          "the manifest is not JSON: " + std::string(foundation::describe(parsed.error()))});
  }
  const auto shapeRefused = [&] {
    return Failed(
        Failure{Kind::manifestInvalid, std::string(rules.manifestPath), "closed-schema-version-architecture-or-count"});
  };
  const auto* manifest = parsed->ifObject();
  if (manifest == nullptr || !hasExactlyKeys(*manifest, {"schemaVersion", "architecture", "nodeVersion", "files"})) {
    return shapeRefused();
  }
  const auto schemaVersion = manifestNonNegativeInteger(*foundation::findMember(*manifest, "schemaVersion"));
  const auto* architecture = foundation::findString(*manifest, "architecture");
  const auto* nodeVersion = foundation::findString(*manifest, "nodeVersion");
  const auto* files = foundation::findMember(*manifest, "files")->ifArray();
  if (schemaVersion != 2 || architecture == nullptr ||
      (*architecture != "universal" && *architecture != rules.architectureName) || nodeVersion == nullptr ||
      *nodeVersion != rules.nodeVersion || files == nullptr || files->empty() || files->size() > kMaximumFiles ||
      !std::ranges::all_of(*files, [](const foundation::Json& file) { return file.ifObject() != nullptr; })) {
    return shapeRefused();
  }

  std::vector<OwnedRuntimeManifestEntry> entries;
  std::set<std::string, std::less<>> seen;
  for (const auto& value : *files) {
    auto entry = decodeEntry(value, rules.nodeVersion);
    if (!entry || !seen.insert(entry->path).second) {
      return Failed(Failure{Kind::manifestInvalid, std::string(rules.manifestPath), "invalid-or-duplicate-file-entry"});
    }
    entries.push_back(std::move(*entry));
  }
  return entries;
}

}  // namespace wayfern
