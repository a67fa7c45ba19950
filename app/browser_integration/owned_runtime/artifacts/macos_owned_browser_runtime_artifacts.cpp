#include "app/browser_integration/owned_runtime/artifacts/macos_owned_browser_runtime_artifacts.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <system_error>
#include <vector>

#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_browser_runtime_layout.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_node_content_digest.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_runtime_file_evidence.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_runtime_manifest.hpp"
#include "app/browser_integration/owned_runtime/artifacts/prepared_provider_manifest.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/text/errno_text.hpp"
#include "libs/code_identity/executable_architectures.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using Artifacts = MacOSOwnedBrowserRuntimeArtifacts;
using Artifact = Artifacts::Artifact;
using Failure = MacOSOwnedBrowserRuntimeArtifactFailure;
using Kind = Failure::Kind;
using Failed = std::unexpected<Failure>;
template <class T>
using Result = std::expected<T, Failure>;

constexpr std::uint64_t kManifestByteLimit = 131072;
constexpr std::uint64_t kExecutableByteLimit = 268435456;
constexpr std::size_t kExecutableHeadBytes = 4096;
constexpr std::size_t kOwnedEntryLimit = 512;
constexpr std::size_t kDesignatedRequirementByteLimit = 16384;
constexpr std::string_view kProviderLabel = "browser program provider";

Failed failed(Kind kind, const fs::path& path, std::string reason) {
  return Failed(Failure{kind, path.string(), std::move(reason)});
}

ExecutableArchitecture executableArchitecture(VadedAppServerArchitecture architecture) {
  return architecture == VadedAppServerArchitecture::arm64 ? ExecutableArchitecture::arm64
                                                           : ExecutableArchitecture::x86_64;
}

bool isExecutableForCurrentUser(const fs::path& file) {
  return ::faccessat(AT_FDCWD, file.c_str(), X_OK, AT_EACCESS) == 0;
}

class Verification {
 public:
  Verification(fs::path resourceURL, VadedAppServerArchitecture architecture, const Artifacts::Checks& checks)
      : resourceURL_(std::move(resourceURL)), architecture_(architecture), checks_(checks) {}

  Result<Artifacts> run() {
    if (auto root = resolveRoot(); !root) return Failed(root.error());
    if (auto entries = verifyListedFiles(); !entries) return Failed(entries.error());
    if (auto tree = verifyOwnedTree(); !tree) return Failed(tree.error());
    if (auto pinned = verifyPinnedFiles(); !pinned) return Failed(pinned.error());
    const fs::path helpers = root_.parent_path() / "Helpers";
    auto worker = verifyHelper(helpers / kOwnedBrowserWorkerFileName, kOwnedBrowserWorkerIdentifier);
    if (!worker) return Failed(worker.error());
    auto lifecycle = verifyHelper(helpers / kBrowserLifecycleHelperFileName, kBrowserLifecycleHelperIdentifier);
    if (!lifecycle) return Failed(lifecycle.error());
    Artifacts artifacts{recorded_.at(ownedRuntimeNodeExecutablePath(checks_.pins.nodeVersion, architecture_)),
                        recorded_.at(std::string(kOwnedRuntimeMainScriptPath)),
                        std::move(*worker),
                        std::move(*lifecycle),
                        {},
                        {},
                        {}};
    if (auto provider = prepareProvider(helpers, artifacts); !provider) return Failed(provider.error());
    return artifacts;
  }

 private:
  Result<void> resolveRoot() {
    if (resourceURL_.empty() || !resourceURL_.is_absolute()) {
      return failed(Kind::pathInvalid, resourceURL_, "file-url-required");
    }
    char resolved[PATH_MAX];
    if (::realpath(resourceURL_.c_str(), resolved) == nullptr) {
      return failed(Kind::pathInvalid, resourceURL_, "resource-root-unavailable");
    }
    root_ = resolved;
    manifestPath_ = root_ / kOwnedRuntimeManifestPath;
    return {};
  }

  Failed otherError(std::string text) const { return failed(Kind::manifestInvalid, resourceURL_, std::move(text)); }

  std::string relativeToRoot(const fs::path& file) const {
    const std::string whole = file.string();
    return whole.substr(root_.string().size() + 1);
  }

  // The ELF header of `file`, read apart from the file's other reads, names `expected`.
  Result<void> verifyArchitecture(const fs::path& file, VadedAppServerArchitecture expected) const {
    const foundation::UniqueDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (descriptor.get() < 0) return otherError("cannot open " + file.string() + ": " + foundation::errnoText(errno));
    const auto head = readExecutableHead(descriptor.get(), kExecutableHeadBytes);
    if (!head) return otherError("cannot read " + file.string() + ": " + foundation::errnoText(errno));
    const auto found = readELFArchitecture(*head);
    if (!found && found.error() == ExecutableHeaderFailure::headerTruncated) {
      return failed(Kind::architectureMismatch, file, "truncated-mach-o");
    }
    if (!found && found.error() == ExecutableHeaderFailure::unsupportedMagic) {
      return failed(Kind::architectureMismatch, file, "invalid-fat-mach-o");
    }
    if (!found || *found != executableArchitecture(expected)) {
      return failed(Kind::architectureMismatch, file, "mach-o-current-architecture-missing");
    }
    return {};
  }

  // What follows the first read of an executable: its header, execute permission, signed-manifest entry,
  // and a second read that must give the first read's digest.
  Result<void> verifyExecutable(const fs::path& file, VadedAppServerArchitecture architecture, std::string_view label,
                                std::string_view identifier, const OwnedRuntimeFileEvidence& first) const {
    if (auto header = verifyArchitecture(file, architecture); !header) return header;
    if (!isExecutableForCurrentUser(file)) return failed(Kind::fileInvalid, file, "not-executable");
    // The signature check takes the first read's digest while the file is unchanged since, rather than
    // hash the whole executable once more; the read below still proves it unchanged.
    checks_.signatures->rememberDigest(first.status, first.sha256);
    if (auto signed_ = checks_.signatures->validate(file, label, identifier); !signed_) {
      return failed(Kind::signatureInvalid, file, signed_.error().plainText());
    }
    auto again = readOwnedRuntimeFile(file, {.limit = kExecutableByteLimit});
    if (!again) return Failed(again.error());
    if (again->sha256 != first.sha256) return failed(Kind::fileInvalid, file, "changed-during-signature-validation");
    return {};
  }

  std::optional<VadedAppServerArchitecture> nodeEntryArchitecture(std::string_view path) const {
    for (const auto architecture : kAllVadedAppServerArchitectures) {
      if (path == ownedRuntimeNodeExecutablePath(checks_.pins.nodeVersion, architecture)) return architecture;
    }
    return std::nullopt;
  }

  Result<void> verifyListedFiles() {
    auto manifest = readOwnedRuntimeFile(manifestPath_, {.limit = kManifestByteLimit, .keepData = true});
    if (!manifest) return Failed(manifest.error());
    const std::string manifestPath = manifestPath_.string();
    const std::string resourcePath = resourceURL_.string();
    auto entries = decodeOwnedRuntimeManifest(
        manifest->data, {rawValue(architecture_), checks_.pins.nodeVersion, manifestPath, resourcePath});
    if (!entries) return Failed(entries.error());
    entries_ = std::move(*entries);

    for (const auto& entry : entries_) {
      const fs::path file = root_ / entry.path;
      const auto nodeArchitecture = nodeEntryArchitecture(entry.path);
      // A Node executable's size is read but not compared: its content digest covers it.
      auto evidence = readOwnedRuntimeFile(file, {
                                                     .limit = nodeArchitecture ? kExecutableByteLimit : entry.bytes,
                                                 });
      if (!evidence) return Failed(evidence.error());
      const bool matches = nodeArchitecture ? ownedNodeContentDigest(evidence->sha256) == entry.sha256
                                            : evidence->bytes == entry.bytes && evidence->sha256 == entry.sha256;
      if (!matches) return failed(Kind::digestMismatch, file, "manifest-size-or-sha256-mismatch");
      if (nodeArchitecture) {
        auto executable = verifyExecutable(file, *nodeArchitecture, kOwnedRuntimeNodeIdentifier,
                                           kOwnedRuntimeNodeIdentifier, *evidence);
        if (!executable) return Failed(executable.error());
      }
      recorded_.emplace(entry.path, Artifact{file, evidence->sha256});
    }
    return {};
  }

  // Every entry of the Owned tree is a listed regular file or a folder, depth first, at most 512 in all.
  Result<void> verifyOwnedTree() const {
    const fs::path owned = root_ / kOwnedRuntimeTreePath;
    std::vector<fs::path> folders{owned};
    std::size_t seen = 0;
    while (!folders.empty()) {
      const fs::path folder = std::move(folders.back());
      folders.pop_back();
      std::error_code error;
      fs::directory_iterator entries(folder, error);
      for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        if (++seen > kOwnedEntryLimit) return failed(Kind::manifestInvalid, owned, "owned-entry-limit");
        const fs::path& entry = entries->path();
        const auto status = entries->symlink_status(error);
        if (error) break;
        if (fs::is_symlink(status)) return failed(Kind::pathInvalid, entry, "owned-symbolic-link");
        if (fs::is_directory(status)) {
          folders.push_back(entry);
        } else if (!fs::is_regular_file(status) || !recorded_.contains(relativeToRoot(entry))) {
          return failed(Kind::manifestInvalid, entry, "unmanifested-owned-file");
        }
      }
      if (error) return otherError("cannot list " + folder.string() + ": " + error.message());
    }
    return {};
  }

  Result<void> verifyPinnedFiles() const {
    const std::string node = ownedRuntimeNodeExecutablePath(checks_.pins.nodeVersion, architecture_);
    const std::string& pinnedNode = checks_.pins.nodeContentDigest(architecture_);
    const bool pinnedEntry = std::ranges::any_of(entries_, [&](const OwnedRuntimeManifestEntry& entry) {
      return entry.path == node && !pinnedNode.empty() && entry.sha256 == pinnedNode;
    });
    if (!recorded_.contains(node) || !pinnedEntry || !recorded_.contains(std::string(kOwnedRuntimeMainScriptPath))) {
      return failed(Kind::architectureMismatch, manifestPath_, "pinned-node-or-main-entry-missing");
    }
    if (!isExecutableForCurrentUser(root_ / node)) {
      return failed(Kind::fileInvalid, root_ / node, "pinned-node-not-executable");
    }
    const std::string folder = ownedRuntimeNodeFolder(checks_.pins.nodeVersion);
    const auto carries = [&](std::string_view file, const std::string& pinned) {
      const auto found = recorded_.find(folder + std::string(file));
      return found != recorded_.end() && !pinned.empty() && found->second.sha256 == pinned;
    };
    if (!carries(kOwnedRuntimeNodeLicenceFile, checks_.pins.licenceSHA256) ||
        !carries(kOwnedRuntimeNodeLockFile, checks_.pins.lockSHA256)) {
      return failed(Kind::digestMismatch, manifestPath_, "required-node-legal-or-lock-missing-or-mismatched");
    }
    return {};
  }

  Result<Artifact> verifyHelper(const fs::path& helper, std::string_view identifier) const {
    auto evidence = readOwnedRuntimeFile(helper, {.limit = kExecutableByteLimit});
    if (!evidence) return Failed(evidence.error());
    const std::string label = helper.filename().string();
    if (auto executable = verifyExecutable(helper, architecture_, label, identifier, *evidence); !executable) {
      return Failed(executable.error());
    }
    return Artifact{helper, evidence->sha256};
  }

  // The text of what the signed manifest pins the prepared provider to. The identity check has just
  // matched the file to its entry, whose digest is `sha256`.
  Result<std::string> designatedRequirementText(const fs::path& executable, const std::string& sha256) const {
    const auto status = [](std::int32_t code) { return std::to_string(code); };
    auto opened = checks_.signatures->verify(executable, kProviderLabel, kBrowserProgramProviderIdentifier);
    if (!opened) {
      return failed(Kind::signatureInvalid, executable,
                    "designated-requirement-create-status=" + status(opened.error().status()));
    }
    auto team = checks_.signatures->signingTeam(kProviderLabel);
    if (!team) {
      return failed(Kind::signatureInvalid, executable,
                    "designated-requirement-copy-status=" + status(team.error().status()));
    }
    std::string text = "identifier \"" + std::string(kBrowserProgramProviderIdentifier) + "\" and team \"" + *team +
                       "\" and sha256 \"" + sha256 + "\"";
    if (text.size() > kDesignatedRequirementByteLimit) {
      return failed(Kind::signatureInvalid, executable, "designated-requirement-size-invalid");
    }
    return text;
  }

  Result<void> prepareProvider(const fs::path& helpers, Artifacts& artifacts) const {
    const auto providerInvalid = [](const fs::path& path,
                                    const MacOSBrowserProgramProviderPreparationFailure& failure) {
      return failed(Kind::providerInvalid, path, failure.description());
    };
    auto preparation = MacOSBrowserProgramProviderPreparation::resolve(root_, checks_.locations, checks_.signatures);
    if (!preparation) return providerInvalid(helpers, preparation.error());
    auto source = preparation->validateExecutable(preparation->sourceExecutableURL(), std::nullopt, false);
    if (!source) return providerInvalid(helpers, source.error());
    auto prepared = preparation->prepare();
    if (!prepared) return providerInvalid(helpers, prepared.error());
    if (prepared->sha256 != source->sha256) {
      return failed(Kind::providerInvalid, prepared->executableURL, "source-and-prepared-digest-mismatch");
    }
    if (auto placed = placePackageManifestBesidePreparedProvider(*checks_.signatures, prepared->executableURL,
                                                                 kProviderLabel, kBrowserProgramProviderIdentifier);
        !placed) {
      return failed(Kind::providerInvalid, prepared->executableURL, placed.error());
    }
    auto requirement = designatedRequirementText(prepared->executableURL, prepared->sha256);
    if (!requirement) return Failed(requirement.error());
    auto again = MacOSBrowserProgramProviderPreparation::resolve(root_, checks_.locations, checks_.signatures);
    if (!again) return providerInvalid(prepared->executableURL, again.error());
    if (auto verified = again->verifyPrepared(*prepared); !verified) {
      return providerInvalid(prepared->executableURL, verified.error());
    }
    artifacts.provider = std::move(*prepared);
    artifacts.providerDesignatedRequirement = std::move(*requirement);
    artifacts.providerEvidence = {std::string(kBrowserProgramProviderIdentifier), source->sha256, source->architectures,
                                  true};
    return {};
  }

  fs::path resourceURL_;
  VadedAppServerArchitecture architecture_;
  const Artifacts::Checks& checks_;
  fs::path root_;
  fs::path manifestPath_;
  std::vector<OwnedRuntimeManifestEntry> entries_;
  std::map<std::string, Artifact, std::less<>> recorded_;
};

}  // namespace

Result<MacOSOwnedBrowserRuntimeArtifacts> MacOSOwnedBrowserRuntimeArtifacts::verifiedForLaunch(
    const fs::path& resourceURL, VadedAppServerArchitecture architecture, const Checks& checks) {
  return Verification(resourceURL, architecture, checks).run();
}

}  // namespace wayfern
