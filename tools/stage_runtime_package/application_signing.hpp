#pragma once
// Lists the application's own executable in the package's signed manifest, after the program is linked:
// the application embeds values the staging writes, so it cannot be listed when the package is staged.
// Helpers that admit the application as a peer (the browser lifecycle helper) find it there.
#include <expected>
#include <filesystem>
#include <string_view>

#include "libs/code_identity/code_signing_key.hpp"
#include "tools/stage_runtime_package/staging_failure.hpp"

namespace wayfern::staging {

inline constexpr std::string_view kApplicationProgramPath = "Contents/MacOS/corvane-talvo";
inline constexpr std::string_view kApplicationIdentifier = "ai.corvane.talvo";

// Replaces any earlier entry of the application in the manifest of the package at `applicationPackage`
// with the digest of `program` (its staged copy), and signs the manifest again with `keys`.
std::expected<void, StagingFailure> signApplicationIntoManifest(const CodeSigningKeyPair& keys,
                                                                const std::filesystem::path& applicationPackage,
                                                                const std::filesystem::path& program);

}  // namespace wayfern::staging
