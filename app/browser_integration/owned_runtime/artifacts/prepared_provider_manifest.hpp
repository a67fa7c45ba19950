#pragma once
// The provider's prepared copy lies outside the package, so it cannot find the package's signed manifest
// from its own path; without one it refuses its own program workers and every peer it checks. Its
// preparation therefore places the launching package's manifest and signature beside it, where the copy
// looks (libs/code_identity/packaged_manifest_location.hpp), and checks that the copy verifies there.
//
// The pair is replaced whole (one directory exchange), and only when it differs: copies of one provider are
// shared by every build with those bytes, so a provider of another build still running then checks against
// this build's manifest.
#include <expected>
#include <filesystem>
#include <string>

namespace wayfern {

class ExecutableIdentityCheck;

// Places `packageCheck`'s manifest beside `preparedProvider` and verifies the copy against it as
// `identifier`; else what went wrong.
std::expected<void, std::string> placePackageManifestBesidePreparedProvider(
    const ExecutableIdentityCheck& packageCheck, const std::filesystem::path& preparedProvider, std::string_view label,
    std::string_view identifier);

}  // namespace wayfern
