#include "tools/stage_runtime_package/application_signing.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "platform/application_package.hpp"
#include "tools/stage_runtime_package/runtime_package_staging.hpp"
#include "tools/stage_runtime_package/staging_files.hpp"

namespace wayfern::staging {
namespace {

constexpr std::size_t kLargestManifest = 1 << 20;

std::expected<VadedCodeSigningManifest, StagingFailure> readManifest(const std::filesystem::path& file) {
  const auto contents = foundation::readRegularFile(file, kLargestManifest);
  if (!contents) {
    return std::unexpected(StagingFailure{"cannot read the manifest " + file.string() + ": stage the package first"});
  }
  const auto json = foundation::readJson(contents->bytes);
  if (!json) return std::unexpected(StagingFailure{"the manifest " + file.string() + " is not JSON"});
  auto manifest = foundation::decodeJSON<VadedCodeSigningManifest>(*json);
  if (!manifest) return std::unexpected(StagingFailure{"the manifest " + file.string() + " is malformed"});
  return std::move(*manifest);
}

}  // namespace

std::expected<void, StagingFailure> signApplicationIntoManifest(const CodeSigningKeyPair& keys,
                                                                const std::filesystem::path& applicationPackage,
                                                                const std::filesystem::path& program) {
  const std::filesystem::path manifestFile =
      platform::ApplicationPackage(applicationPackage).resourcesDirectory() / kCodeSigningManifestPath;
  auto manifest = readManifest(manifestFile);
  if (!manifest) return std::unexpected(manifest.error());
  if (manifest->team != codeSigningTeamIdentifier(keys.publicKey)) {
    return std::unexpected(StagingFailure{"the manifest " + manifestFile.string() + " was signed with another key"});
  }
  auto digest = digestOf(program, std::string(kApplicationProgramPath));
  if (!digest) return std::unexpected(digest.error());
  std::erase_if(manifest->entries, [](const auto& entry) {
    return entry.path == kApplicationProgramPath || entry.identifier == kApplicationIdentifier;
  });
  manifest->entries.push_back(
      {std::string(kApplicationProgramPath), std::string(kApplicationIdentifier), std::move(*digest), true});
  if (auto written = writeSignedVadedCodeSigningManifest(*manifest, keys.privateKey, manifestFile); !written) {
    return std::unexpected(StagingFailure{"cannot sign the manifest: " + written.error().reason});
  }
  return {};
}

}  // namespace wayfern::staging
