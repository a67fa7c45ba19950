#include "libs/code_identity/vaded_code_signing_manifest.hpp"

#include <algorithm>
#include <set>

#include "foundation/files/atomic_file.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kHardenedRuntimeFlag = "hardened-runtime";
constexpr std::size_t kTeamLength = 10;

bool isTeamIdentifier(std::string_view team) {
  return team.size() == kTeamLength && std::ranges::all_of(team, [](char character) {
           return (character >= '0' && character <= '9') || (character >= 'A' && character <= 'Z');
         });
}

}  // namespace

foundation::Json toJSON(const VadedCodeSigningManifestEntry& entry) {
  foundation::JsonArray flags;
  if (entry.hardenedRuntime) flags.emplace_back(std::string(kHardenedRuntimeFlag));
  return foundation::JsonObjectWriter()
      .set("path", entry.path)
      .set("identifier", entry.identifier)
      .set("sha256", entry.sha256)
      .set("flags", foundation::Json(std::move(flags)))
      .done();
}

foundation::Decoded<VadedCodeSigningManifestEntry> fromJSON(const foundation::Json& json,
                                                            foundation::JsonTag<VadedCodeSigningManifestEntry>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(path, reader.required<std::string>("path"));
  FOUNDATION_TRY(identifier, reader.required<std::string>("identifier"));
  FOUNDATION_TRY(sha256, reader.required<VadedRuntimeDigest>("sha256"));
  FOUNDATION_TRY(flags, reader.required<std::vector<std::string>>("flags"));
  if (path.empty()) return std::unexpected(foundation::insideKey(foundation::dataCorrupted("Empty path."), "path"));
  if (identifier.empty()) {
    return std::unexpected(foundation::insideKey(foundation::dataCorrupted("Empty identifier."), "identifier"));
  }
  bool hardenedRuntime = false;
  for (const auto& flag : flags) {
    if (flag != kHardenedRuntimeFlag) {
      return std::unexpected(foundation::insideKey(foundation::dataCorrupted("Unknown flag \"" + flag + "\"."), "flags"));
    }
    hardenedRuntime = true;
  }
  return VadedCodeSigningManifestEntry{std::move(path), std::move(identifier), std::move(sha256), hardenedRuntime};
}

const VadedCodeSigningManifestEntry* VadedCodeSigningManifest::entryFor(std::string_view identifier) const {
  const auto found = std::ranges::find(entries, identifier, &VadedCodeSigningManifestEntry::identifier);
  return found == entries.end() ? nullptr : &*found;
}

foundation::Json toJSON(const VadedCodeSigningManifest& manifest) {
  foundation::JsonArray entries;
  for (const auto& entry : manifest.entries) entries.push_back(toJSON(entry));
  return foundation::JsonObjectWriter()
      .set("version", VadedCodeSigningManifest::kVersion)
      .set("team", manifest.team)
      .set("entries", foundation::Json(std::move(entries)))
      .done();
}

foundation::Decoded<VadedCodeSigningManifest> fromJSON(const foundation::Json& json,
                                                       foundation::JsonTag<VadedCodeSigningManifest>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(version, reader.required<std::int64_t>("version"));
  if (version != VadedCodeSigningManifest::kVersion) {
    return std::unexpected(foundation::insideKey(
        foundation::dataCorrupted("Unsupported manifest version " + std::to_string(version) + "."), "version"));
  }
  FOUNDATION_TRY(team, reader.required<std::string>("team"));
  if (!isTeamIdentifier(team)) {
    return std::unexpected(
        foundation::insideKey(foundation::dataCorrupted("A team is ten upper-case letters or digits."), "team"));
  }
  FOUNDATION_TRY(entries, reader.required<std::vector<VadedCodeSigningManifestEntry>>("entries"));
  std::set<std::string_view> identifiers;
  for (const auto& entry : entries) {
    if (!identifiers.insert(entry.identifier).second) {
      return std::unexpected(foundation::insideKey(
          foundation::dataCorrupted("Identifier \"" + entry.identifier + "\" is listed twice."), "entries"));
    }
  }
  return VadedCodeSigningManifest{std::move(team), std::move(entries)};
}

std::filesystem::path codeSigningSignaturePath(const std::filesystem::path& manifest) {
  std::filesystem::path signature = manifest;
  signature += ".sig";
  return signature;
}

std::expected<void, CodeSigningFailure> writeSignedVadedCodeSigningManifest(
    const VadedCodeSigningManifest& manifest, std::span<const std::uint8_t> privateKey,
    const std::filesystem::path& destination) {
  const auto text = foundation::writeJson(toJSON(manifest));
  if (!text) return std::unexpected(CodeSigningFailure{"the manifest has no JSON form"});
  auto signature = signWithCodeSigningKey(privateKey, *text);
  if (!signature) return std::unexpected(signature.error());
  constexpr foundation::AtomicWriteOptions kReadable{.mode = 0644};
  if (auto written = foundation::writeFileAtomically(destination, *text, kReadable); !written) {
    return std::unexpected(CodeSigningFailure{written.error().describe()});
  }
  if (auto written = foundation::writeFileAtomically(codeSigningSignaturePath(destination), *signature, kReadable);
      !written) {
    return std::unexpected(CodeSigningFailure{written.error().describe()});
  }
  return {};
}

}  // namespace wayfern
