#include "tools/stage_runtime_package/runtime_package_staging.hpp"

#include <array>
#include <string>
#include <system_error>
#include <utility>

#include "app/agent_runtime/process/package/vaded_file_digest.hpp"
#include "app/agent_runtime/process/package/vaded_runtime_package_locator.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_browser_runtime_layout.hpp"
#include "foundation/json/json_text.hpp"
#include "tools/stage_runtime_package/staging_files.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/lifecycle_protocol/lifecycle_identifiers.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"
#include "platform/application_package.hpp"
#include "platform/service_environment_name.hpp"

namespace wayfern::staging {
namespace {

namespace fs = std::filesystem;
using Failed = std::unexpected<StagingFailure>;

constexpr fs::perms kDirectoryMode = fs::perms(0755);

struct PackagedExecutable {
  std::string_view relativePath;
  std::string_view identifier;
  fs::path RuntimePackageInputs::*source;
};

constexpr std::array<PackagedExecutable, 4> kExecutables = {{
    {"bin/vaded-app-server", "vaded-app-server", &RuntimePackageInputs::appServer},
    {"bin/vaded-code-mode-host", "vaded-code-mode-host", &RuntimePackageInputs::codeModeHost},
    {"vaded-path/rg", "com.dovuve.vaded.rg", &RuntimePackageInputs::rg},
    {"vaded-resources/zsh/bin/zsh", "com.dovuve.vaded.zsh", &RuntimePackageInputs::zsh},
}};

constexpr std::string_view kComputerProgramWorkerPath = "Contents/Helpers/corvane-talvo-computer-program-worker";
constexpr std::string_view kComputerProgramWorkerIdentifier = "ai.corvane.talvo.computer-program-worker";

// Our helpers that the manifest lists beside the runtime; each program's build stages its copy.
struct ListedHelper {
  std::filesystem::path RuntimePackageInputs::*source;
  std::string_view packagePath;
  std::string_view identifier;
};
constexpr ListedHelper kListedHelpers[] = {
    {&RuntimePackageInputs::computerProgramWorker, kComputerProgramWorkerPath, kComputerProgramWorkerIdentifier},
    {&RuntimePackageInputs::nativeHost, "Contents/Helpers/corvane-talvo-corvane-operator-native-host",
     native_host_discovery::kNativeHostSigningIdentifier},
    {&RuntimePackageInputs::browserProgramProvider, "Contents/Helpers/corvane-talvo-browser-program-provider",
     "ai.corvane.talvo.browser-program-provider"},
    {&RuntimePackageInputs::ownedBrowserWorker, "Contents/Helpers/corvane-talvo-owned-browser-worker",
     kOwnedBrowserWorkerIdentifier},
    {&RuntimePackageInputs::browserLifecycleHelper, "Contents/Helpers/corvane-talvo-browser-lifecycle",
     kBrowserLifecycleHelperIdentifier},
    {&RuntimePackageInputs::responsesRelay, "Contents/Helpers/corvane-talvo-responses-relay",
     "ai.corvane.talvo.responses-relay"},
    {&RuntimePackageInputs::vodidudLogin,
     "Contents/Helpers/Corvane Talvo VodiDUD Login.app/Contents/MacOS/corvane-talvo-vodidud-login",
     "ai.corvane.talvo.vodidud-login"},
};

constexpr std::string_view kMetadataFile = "vaded-package.json";
constexpr std::string_view kShortVersionKey = "CFBundleShortVersionString";

// Directories are made with the umask in force; give each the package's mode.
std::expected<void, StagingFailure> normaliseDirectoryModes(const fs::path& root) {
  std::error_code error;
  fs::permissions(root, kDirectoryMode, error);
  fs::recursive_directory_iterator entries(root, error);
  for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
    if (fs::is_directory(entries->symlink_status(error))) fs::permissions(entries->path(), kDirectoryMode, error);
  }
  if (error) return Failed(fileSystemFailure("cannot set the directory modes under", root, error));
  return {};
}

foundation::Json packageMetadata(VadedAppServerArchitecture architecture) {
  return foundation::JsonObject{
      {"layoutVersion", 1},
      {"version", kPackagedVadedRuntimeVersion},
      {"target", vadedRuntimeTargetTriple(architecture)},
      {"variant", "vaded-app-server"},
      {"entrypoint", "bin/vaded-app-server"},
      {"resourcesDir", "vaded-resources"},
      {"pathDir", "vaded-path"},
  };
}

// The lock record names what was built, so its digest changes with any file of the package.
foundation::Json lockRecord(VadedAppServerArchitecture architecture, const VadedRuntimePackageProfile& profile) {
  foundation::JsonObject files;
  for (const auto& [path, digest] : profile.fileDigests) files.emplace(path, digest.rawValue());
  foundation::JsonObject packages;
  packages.emplace(std::string(rawValue(architecture)),
                   foundation::JsonObject{{"target", profile.targetTriple}, {"files", std::move(files)}});
  return foundation::JsonObject{
      {"lockVersion", 1}, {"version", kPackagedVadedRuntimeVersion}, {"packages", std::move(packages)}};
}

// The project's resources and the information dictionary of a production package.
std::expected<void, StagingFailure> layOutApplicationFiles(const RuntimePackageInputs& inputs,
                                                           const platform::ApplicationPackage& package) {
  if (auto copied = copyTree(inputs.resources, package.resourcesDirectory(), "resource"); !copied) return copied;
  for (const auto* reserved : {"VadedRuntime", "CodeIdentity", "BrowserRuntime"}) {
    if (fs::exists(fs::symlink_status(package.resourcesDirectory() / reserved))) {
      return Failed(StagingFailure{"the resources must not hold \"" + std::string(reserved) +
                                   "\": the build stages it"});
    }
  }
  // The account composes only with a version: the account service sends it with every request.
  if (inputs.applicationVersion.empty()) return Failed(StagingFailure{"the application version is empty"});
  return writeJsonFile(package.informationDictionaryFile(),
                       foundation::JsonObject{{std::string(platform::kServiceEnvironmentKey), "production"},
                                              {std::string(kShortVersionKey), inputs.applicationVersion}});
}

struct InstalledRuntime {
  VadedRuntimePackageProfile profile;
  VadedCodeSigningManifest manifest;
};

// The executables and the metadata in the package root, with their digests and manifest entries.
std::expected<InstalledRuntime, StagingFailure> installRuntime(const RuntimePackageInputs& inputs,
                                                               const CodeSigningKeyPair& keys,
                                                               VadedAppServerArchitecture architecture,
                                                               const fs::path& packageRoot) {
  InstalledRuntime installed{{std::string(vadedRuntimeTargetTriple(architecture)), {}},
                             {codeSigningTeamIdentifier(keys.publicKey), {}}};
  for (const auto& executable : kExecutables) {
    const fs::path destination = packageRoot / executable.relativePath;
    if (auto copied = installExecutable(inputs.*executable.source, destination); !copied) return Failed(copied.error());
    auto digest = digestOf(destination, std::string(executable.relativePath));
    if (!digest) return Failed(digest.error());
    installed.manifest.entries.push_back(
        {std::string(executable.relativePath), std::string(executable.identifier), *digest, true});
    installed.profile.fileDigests.emplace(executable.relativePath, std::move(*digest));
  }
  const fs::path metadata = packageRoot / kMetadataFile;
  if (auto written = writeJsonFile(metadata, packageMetadata(architecture)); !written) return Failed(written.error());
  auto metadataDigest = digestOf(metadata, std::string(kMetadataFile));
  if (!metadataDigest) return Failed(metadataDigest.error());
  installed.profile.fileDigests.emplace(kMetadataFile, std::move(*metadataDigest));
  return installed;
}

// The other architecture's profile lists no files: no package of it was staged.
VadedRuntimeBuildExpectations expectationsOf(VadedAppServerArchitecture architecture, VadedRuntimeDigest lockDigest,
                                             VadedRuntimePackageProfile staged) {
  VadedRuntimeBuildExpectations expectations{
      std::move(lockDigest),
      {std::string(vadedRuntimeTargetTriple(VadedAppServerArchitecture::arm64)), {}},
      {std::string(vadedRuntimeTargetTriple(VadedAppServerArchitecture::x86_64)), {}}};
  (architecture == VadedAppServerArchitecture::arm64 ? expectations.arm64 : expectations.x86_64) = std::move(staged);
  return expectations;
}

// Lays out the whole application package under `root` and returns what the application must expect.
std::expected<StagedRuntimePackage, StagingFailure> layOut(const RuntimePackageInputs& inputs,
                                                           const CodeSigningKeyPair& keys,
                                                           VadedAppServerArchitecture architecture,
                                                           const fs::path& root) {
  const platform::ApplicationPackage package(root);
  if (auto laidOut = layOutApplicationFiles(inputs, package); !laidOut) return Failed(laidOut.error());

  const auto locator = MacOSVadedAppServerBundleLocator::make(package.resourcesDirectory(), root);
  if (!locator) return Failed(StagingFailure{locator.error().plainText()});
  const auto location = locator->location(architecture);
  auto installed = installRuntime(inputs, keys, architecture, location.packageRootURL);
  if (!installed) return Failed(installed.error());

  if (auto written = writeJsonFile(location.lockFileURL, lockRecord(architecture, installed->profile)); !written) {
    return Failed(written.error());
  }
  auto lockDigest = digestOf(location.lockFileURL, "vaded-runtime-lock.json");
  if (!lockDigest) return Failed(lockDigest.error());

  std::optional<OwnedBrowserRuntimePins> ownedRuntime;
  if (!inputs.ownedRuntime.node.empty()) {
    auto staged = stageOwnedRuntime(inputs.ownedRuntime, architecture, package.resourcesDirectory(), root);
    if (!staged) return Failed(staged.error());
    installed->manifest.entries.push_back(std::move(staged->nodeEntry));
    ownedRuntime = std::move(staged->pins);
  }
  for (const auto& helper : kListedHelpers) {
    const fs::path& source = inputs.*helper.source;
    if (source.empty()) continue;
    auto helperDigest = digestOf(source, std::string(helper.packagePath));
    if (!helperDigest) return Failed(helperDigest.error());
    installed->manifest.entries.push_back(
        {std::string(helper.packagePath), std::string(helper.identifier), std::move(*helperDigest), true});
  }
  const fs::path manifestFile = package.resourcesDirectory() / kCodeSigningManifestPath;
  if (auto created = createDirectories(manifestFile.parent_path()); !created) return Failed(created.error());
  if (auto written = writeSignedVadedCodeSigningManifest(installed->manifest, keys.privateKey, manifestFile);
      !written) {
    return Failed(StagingFailure{"cannot sign the manifest: " + written.error().reason});
  }
  if (auto normalised = normaliseDirectoryModes(root); !normalised) return Failed(normalised.error());

  StagedRuntimePackage staged{
      architecture, expectationsOf(architecture, std::move(*lockDigest), std::move(installed->profile)),
      keys.publicKey, std::move(ownedRuntime)};
  // The build never hands out a package that the application would refuse.
  const MacOSVadedAppServerBundleVerifier verifier({keys.publicKey, manifestFile}, std::nullopt, staged.expectations);
  if (auto verified = verifier.verify(*locator, architecture); !verified) {
    return Failed(StagingFailure{"the staged package does not verify: " + verified.error().plainText()});
  }
  return staged;
}

}  // namespace

std::string_view vadedRuntimeTargetTriple(VadedAppServerArchitecture architecture) {
  return architecture == VadedAppServerArchitecture::arm64 ? "aarch64-apple-darwin" : "x86_64-apple-darwin";
}

std::expected<StagedRuntimePackage, StagingFailure> stageRuntimePackage(const RuntimePackageInputs& inputs,
                                                                        const CodeSigningKeyPair& keys,
                                                                        VadedAppServerArchitecture architecture,
                                                                        const fs::path& applicationPackage) {
  const fs::path staging =
      applicationPackage.parent_path() / ("." + applicationPackage.filename().string() + ".staging");
  std::error_code error;
  fs::remove_all(staging, error);
  if (error) return Failed(fileSystemFailure("cannot clear", staging, error));

  auto staged = layOut(inputs, keys, architecture, staging);
  if (!staged) {
    fs::remove_all(staging, error);
    return staged;
  }
  fs::remove_all(applicationPackage, error);
  if (!error) fs::rename(staging, applicationPackage, error);
  if (error) return Failed(fileSystemFailure("cannot move the staged package to", applicationPackage, error));
  return staged;
}

}  // namespace wayfern::staging
