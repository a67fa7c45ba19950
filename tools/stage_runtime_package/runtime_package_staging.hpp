#pragma once
// Lays out the application package the build produces for tests and the local default set-up: the
// agent runtime package of one architecture with its metadata, lock record and signed manifest, the
// project's resources and the information dictionary. The package is built beside its destination
// and moved into place only after it verifies, so a failed run leaves the previous package as it was.
//
//   <package>/Contents/Info.json                                   WayfernCorvaneEnvironment "production",
//                                                                  CFBundleShortVersionString <version>
//   <package>/Contents/Resources/<the project's resources/>
//   <package>/Contents/Resources/CodeIdentity/runtime-manifest.json (+ ".sig")
//   <package>/Contents/Resources/VadedRuntime/0.156.0/vaded-runtime-lock.json
//   <package>/Contents/Resources/VadedRuntime/0.156.0/packages/<architecture>/...
//   <package>/Contents/Resources/BrowserRuntime/...                 the owned browser runtime, when given
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_runtime/process/package/vaded_app_server_architecture.hpp"
#include "app/agent_runtime/process/package/vaded_runtime_package_verifier.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/packaged_manifest_location.hpp"
#include "tools/stage_runtime_package/owned_runtime_staging.hpp"
#include "tools/stage_runtime_package/staging_failure.hpp"

namespace wayfern::staging {

// The manifest of our executables, relative to the resource root; outside the runtime package, whose
// file set is fixed.
inline constexpr std::string_view kCodeSigningManifestPath = kPackagedCodeSigningManifestPath;

struct RuntimePackageInputs {
  std::filesystem::path appServer;
  std::filesystem::path codeModeHost;
  std::filesystem::path rg;
  std::filesystem::path zsh;
  // Copied into Contents/Resources; regular files and directories only.
  std::filesystem::path resources;
  // The application's short version string in the information dictionary.
  std::string applicationVersion;
  // The computer-program worker, listed in the manifest under its identifier (its build stages the
  // copy into the package's helpers); none when empty.
  std::filesystem::path computerProgramWorker = {};
  // The native-messaging host, listed the same way; none when empty.
  std::filesystem::path nativeHost = {};
  // The browser program provider, listed the same way; none when empty.
  std::filesystem::path browserProgramProvider = {};
  // The owned-browser worker and the browser lifecycle helper, listed the same way; none when empty.
  std::filesystem::path ownedBrowserWorker = {};
  std::filesystem::path browserLifecycleHelper = {};
  // The owned browser runtime under Contents/Resources/BrowserRuntime; none when its Node is empty.
  OwnedRuntimeInputs ownedRuntime = {};
  // The responses relay and the VodiDUD sign-in program, listed the same way; none when empty.
  std::filesystem::path responsesRelay = {};
  std::filesystem::path vodidudLogin = {};
};

// What the application must expect of the staged package.
struct StagedRuntimePackage {
  VadedAppServerArchitecture architecture;
  VadedRuntimeBuildExpectations expectations;
  std::vector<std::uint8_t> publicKey;
  // What the application pins of the owned browser runtime, when one was staged.
  std::optional<OwnedBrowserRuntimePins> ownedRuntime = {};
};

// "aarch64-apple-darwin" or "x86_64-apple-darwin": the target the package metadata names.
std::string_view vadedRuntimeTargetTriple(VadedAppServerArchitecture architecture);

// Replaces the package at `applicationPackage` with a fresh one signed with `keys`. Files are 0644,
// executables and directories 0755, whatever the umask.
std::expected<StagedRuntimePackage, StagingFailure> stageRuntimePackage(const RuntimePackageInputs& inputs,
                                                                        const CodeSigningKeyPair& keys,
                                                                        VadedAppServerArchitecture architecture,
                                                                        const std::filesystem::path& applicationPackage);

}  // namespace wayfern::staging
