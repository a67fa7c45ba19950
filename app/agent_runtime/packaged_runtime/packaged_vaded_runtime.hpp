#pragma once
// The agent runtime package this build staged and signed, and what the application expects of it.
// The build generates the definitions of the first four functions from the package it lays out
// (tools/stage_runtime_package); they are constants of the build.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"
#include "app/agent_runtime/process/package/vaded_app_server_architecture.hpp"
#include "app/agent_runtime/process/package/vaded_runtime_package_verifier.hpp"

namespace wayfern {

// The lock digest and, per architecture, the target triple and file digests. Only the architecture
// of packagedVadedRuntimeArchitecture has a package; the other profile lists no files, so no
// package of that architecture verifies.
VadedRuntimeBuildExpectations packagedVadedRuntimeExpectations();

// The architecture of the build machine, the one the package holds programs for.
VadedAppServerArchitecture packagedVadedRuntimeArchitecture();

// The raw 32-byte Ed25519 key the manifest of our executables is signed with.
std::vector<std::uint8_t> packagedCodeSigningPublicKey();

// The signed manifest of our executables, relative to the resource root; its signature lies beside
// it (codeSigningSignaturePath).
std::filesystem::path packagedCodeSigningManifestPath();

// The validator of our executables against the manifest under `resourceRoot`.
MacOSVadedCodeSignatureValidator packagedVadedCodeSignatureValidator(const std::filesystem::path& resourceRoot);

// The verifier of the packaged runtime under `resourceRoot`; with a record path, an unchanged
// package skips the costly checks after its first full verification.
MacOSVadedAppServerBundleVerifier packagedVadedAppServerBundleVerifier(
    const std::filesystem::path& resourceRoot, std::optional<std::filesystem::path> verificationRecordURL);

}  // namespace wayfern
