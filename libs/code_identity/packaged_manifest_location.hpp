#pragma once
// Where a program of the package finds the signed manifest of our executables: beside itself, found from
// the file the kernel runs (/proc/self/exe), never from its arguments or environment. A manifest found
// there is trusted only once its signature verifies with the key the checking program carries.
#include <filesystem>
#include <optional>
#include <string_view>

namespace wayfern {

// The manifest's place under the package's Contents/Resources.
inline constexpr std::string_view kPackagedCodeSigningManifestPath = "CodeIdentity/runtime-manifest.json";

// <Contents>/Resources/CodeIdentity/runtime-manifest.json for an executable at <Contents>/Helpers/<name>.
// The browser program provider runs from a prepared copy outside the package,
// <data home>/.../Browser/Provider/<sha256>/<name>, whose preparation puts the launching package's manifest
// beside it: <that folder>/CodeIdentity/runtime-manifest.json. Nothing when the executable lies anywhere else.
std::optional<std::filesystem::path> packagedManifestOfHelper(const std::filesystem::path& executable);

// The same for the running program.
std::optional<std::filesystem::path> packagedManifestOfRunningHelper();

}  // namespace wayfern
