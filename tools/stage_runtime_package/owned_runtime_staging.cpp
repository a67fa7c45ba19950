#include "tools/stage_runtime_package/owned_runtime_staging.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <system_error>
#include <vector>

#include "app/browser_integration/owned_runtime/artifacts/owned_browser_runtime_layout.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_node_content_digest.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_runtime_file_evidence.hpp"
#include "foundation/json/json.hpp"
#include "tools/stage_runtime_package/staging_files.hpp"

namespace wayfern::staging {
namespace {

namespace fs = std::filesystem;
using Failed = std::unexpected<StagingFailure>;

struct ListedFile {
  std::string path;  // relative to the resources
  std::string sha256;
  std::uint64_t bytes = 0;
};

// One read gives the size and the plain SHA-256, as the application reads them.
std::expected<OwnedRuntimeFileEvidence, StagingFailure> evidenceOf(const fs::path& file) {
  auto evidence = readOwnedRuntimeFile(file, {.limit = std::numeric_limits<std::uint64_t>::max()});
  if (!evidence) return Failed(StagingFailure{"cannot read " + file.string() + ": " + evidence.error().description()});
  return std::move(*evidence);
}

std::expected<ListedFile, StagingFailure> listed(const fs::path& resources, const std::string& relative) {
  auto evidence = evidenceOf(resources / relative);
  if (!evidence) return Failed(evidence.error());
  return ListedFile{relative, evidence->sha256, evidence->bytes};
}

// Every regular file of the Owned tree, in path order.
std::expected<std::vector<ListedFile>, StagingFailure> listOwnedTree(const fs::path& resources) {
  std::vector<std::string> paths;
  std::error_code error;
  const fs::path owned = resources / kOwnedRuntimeTreePath;
  for (fs::recursive_directory_iterator entries(owned, error); !error && entries != fs::recursive_directory_iterator();
       entries.increment(error)) {
    if (entries->is_regular_file(error)) paths.push_back(entries->path().lexically_relative(resources).string());
  }
  if (error) return Failed(fileSystemFailure("cannot list", owned, error));
  std::ranges::sort(paths);
  std::vector<ListedFile> files;
  for (const auto& path : paths) {
    auto file = listed(resources, path);
    if (!file) return Failed(file.error());
    files.push_back(std::move(*file));
  }
  return files;
}

foundation::Json entryJSON(const ListedFile& file) {
  return foundation::JsonObject{{"path", file.path}, {"sha256", file.sha256}, {"bytes", file.bytes}};
}

}  // namespace

std::expected<StagedOwnedRuntime, StagingFailure> stageOwnedRuntime(const OwnedRuntimeInputs& inputs,
                                                                    VadedAppServerArchitecture architecture,
                                                                    const fs::path& resources,
                                                                    const fs::path& packageRoot) {
  std::error_code error;
  const fs::path node = fs::canonical(inputs.node, error);
  if (error) return Failed(fileSystemFailure("cannot resolve the Node executable", inputs.node, error));
  const std::string nodePath = ownedRuntimeNodeExecutablePath(inputs.nodeVersion, architecture);
  const std::string folder = ownedRuntimeNodeFolder(inputs.nodeVersion);
  if (auto installed = installExecutable(node, resources / nodePath); !installed) return Failed(installed.error());
  if (auto created = createDirectories(resources / kOwnedRuntimeTreePath); !created) return Failed(created.error());
  if (!inputs.scripts.empty()) {
    if (auto copied = copyTree(inputs.scripts, resources / kOwnedRuntimeTreePath, "runtime script"); !copied) {
      return Failed(copied.error());
    }
  }
  const std::string licencePath = folder + std::string(kOwnedRuntimeNodeLicenceFile);
  fs::copy_file(inputs.licence, resources / licencePath, error);
  if (!error) fs::permissions(resources / licencePath, fs::perms(0644), error);
  if (error) return Failed(fileSystemFailure("cannot copy the Node licence", inputs.licence, error));

  auto nodeEvidence = evidenceOf(resources / nodePath);
  if (!nodeEvidence) return Failed(nodeEvidence.error());
  const std::string contentDigest = ownedNodeContentDigest(nodeEvidence->sha256);
  const std::string& plainDigest = nodeEvidence->sha256;
  auto licence = listed(resources, licencePath);
  if (!licence) return Failed(licence.error());

  // What was staged and from where, so that its digest changes with the Node the build found.
  const std::string lockPath = folder + std::string(kOwnedRuntimeNodeLockFile);
  const foundation::Json lock = foundation::JsonObject{
      {"lockVersion", 1},
      {"nodeVersion", inputs.nodeVersion},
      {"source", node.string()},
      {"files", foundation::JsonObject{{nodePath, foundation::JsonObject{{"sha256", plainDigest},
                                                                         {"contentDigest", contentDigest},
                                                                         {"bytes", nodeEvidence->bytes}}},
                                       {licencePath, foundation::JsonObject{{"sha256", licence->sha256}}}}}};
  if (auto written = writeJsonFile(resources / lockPath, lock); !written) return Failed(written.error());
  auto lockFile = listed(resources, lockPath);
  if (!lockFile) return Failed(lockFile.error());
  auto owned = listOwnedTree(resources);
  if (!owned) return Failed(owned.error());

  foundation::JsonArray files{entryJSON({nodePath, contentDigest, nodeEvidence->bytes}), entryJSON(*licence),
                              entryJSON(*lockFile)};
  for (const auto& file : *owned) files.push_back(entryJSON(file));
  const foundation::Json manifest = foundation::JsonObject{{"schemaVersion", 2},
                                                           {"architecture", std::string(rawValue(architecture))},
                                                           {"nodeVersion", inputs.nodeVersion},
                                                           {"files", std::move(files)}};
  if (auto written = writeJsonFile(resources / kOwnedRuntimeManifestPath, manifest); !written) {
    return Failed(written.error());
  }

  StagedOwnedRuntime staged{{inputs.nodeVersion, "", "", licence->sha256, lockFile->sha256},
                            {(resources / nodePath).lexically_relative(packageRoot).string(),
                             std::string(kOwnedRuntimeNodeIdentifier), *VadedRuntimeDigest::make(plainDigest), true}};
  (architecture == VadedAppServerArchitecture::arm64 ? staged.pins.nodeContentDigestArm64
                                                     : staged.pins.nodeContentDigestX86_64) = contentDigest;
  return staged;
}

std::string ownedRuntimePinsSource(const OwnedBrowserRuntimePins& pins) {
  return fmt::format(
      R"(// Generated by the build from the owned browser runtime it staged; do not edit.
#include "app/browser_integration/owned_runtime/artifacts/owned_browser_runtime_pins.hpp"

namespace wayfern {{

OwnedBrowserRuntimePins packagedOwnedBrowserRuntimePins() {{
  return {{"{}", "{}", "{}", "{}", "{}"}};
}}

}}  // namespace wayfern
)",
      pins.nodeVersion, pins.nodeContentDigestArm64, pins.nodeContentDigestX86_64, pins.licenceSHA256, pins.lockSHA256);
}

}  // namespace wayfern::staging
