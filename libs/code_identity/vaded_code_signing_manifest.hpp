#pragma once
// The signed manifest of our executables, which stands in for platform code signatures.
//
// The manifest is a JSON file:
//   {"version": 1,
//    "team": "0A1B2C3D4E",                      // codeSigningTeamIdentifier of the signing key
//    "entries": [{"path": "bin/vaded-app-server",  // relative path where the build found the file
//                 "identifier": "com.example.vaded-app-server",
//                 "sha256": "<64 lowercase hex digits>",
//                 "flags": ["hardened-runtime"]}]}
// Identifiers are unique; "flags" may be empty and "hardened-runtime" is the only flag. Beside it,
// at the manifest's path followed by ".sig", lies the detached Ed25519 signature (64 raw bytes) of
// the manifest file's exact bytes. A file is accepted when its SHA-256 matches the entry of the
// identifier asked for, wherever the file sits; the path only documents where the build found it.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json_coding.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"

namespace wayfern {

struct VadedCodeSigningManifestEntry {
  std::string path;
  std::string identifier;
  VadedRuntimeDigest sha256;
  bool hardenedRuntime = false;
  friend bool operator==(const VadedCodeSigningManifestEntry&, const VadedCodeSigningManifestEntry&) = default;
};

foundation::Json toJSON(const VadedCodeSigningManifestEntry& entry);
foundation::Decoded<VadedCodeSigningManifestEntry> fromJSON(const foundation::Json& json,
                                                            foundation::JsonTag<VadedCodeSigningManifestEntry>);

struct VadedCodeSigningManifest {
  static constexpr std::int64_t kVersion = 1;

  std::string team;
  std::vector<VadedCodeSigningManifestEntry> entries;

  // The entry of `identifier`, or null.
  const VadedCodeSigningManifestEntry* entryFor(std::string_view identifier) const;
  friend bool operator==(const VadedCodeSigningManifest&, const VadedCodeSigningManifest&) = default;
};

// Decoding fails for another version, a team that is not ten upper-case letters or digits, an empty
// path or identifier, a repeated identifier, an invalid digest or an unknown flag.
foundation::Json toJSON(const VadedCodeSigningManifest& manifest);
foundation::Decoded<VadedCodeSigningManifest> fromJSON(const foundation::Json& json,
                                                       foundation::JsonTag<VadedCodeSigningManifest>);

// Where the detached signature of the manifest at `manifest` lies.
std::filesystem::path codeSigningSignaturePath(const std::filesystem::path& manifest);

// Writes the manifest and its signature with `privateKey`, each file atomically with mode 0644.
// The build signs the staged package this way; tests make their own manifests with it.
std::expected<void, CodeSigningFailure> writeSignedVadedCodeSigningManifest(
    const VadedCodeSigningManifest& manifest, std::span<const std::uint8_t> privateKey,
    const std::filesystem::path& destination);

}  // namespace wayfern
