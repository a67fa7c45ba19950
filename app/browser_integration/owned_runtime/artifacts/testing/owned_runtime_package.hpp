#pragma once
// For tests: an application package in a temporary directory holding a complete owned browser runtime (a
// Node executable, its licence and lock record, an Owned tree with the entry script, the manifest) and the
// three helpers, every executable listed in a code-signing manifest signed by a key made for the test, with
// the pins that match it. Tests change any part and write the manifest again.
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"
#include "app/browser_integration/owned_runtime/artifacts/macos_owned_browser_runtime_artifacts.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_browser_runtime_layout.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_node_content_digest.hpp"
#include "app/browser_integration/testing/signed_helper_package.hpp"
#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"
#include "libs/code_identity/executable_architectures.hpp"
#include "platform/environment.hpp"

namespace wayfern::testing {

inline constexpr VadedAppServerArchitecture kLaunchedArchitecture =
    kThisProgramArchitecture == ExecutableArchitecture::arm64 ? VadedAppServerArchitecture::arm64
                                                              : VadedAppServerArchitecture::x86_64;

class OwnedRuntimePackage : public SignedHelperPackage {
 public:
  static constexpr const char* kNodeVersion = "20.20.2";

  // `node`: the program copied as the launched architecture's Node executable.
  explicit OwnedRuntimePackage(const std::filesystem::path& node = kProgram) {
    addHelper(std::string(kOwnedBrowserWorkerFileName), std::string(kOwnedBrowserWorkerIdentifier));
    addHelper(std::string(kBrowserLifecycleHelperFileName), std::string(kBrowserLifecycleHelperIdentifier));
    addHelper(std::string(kBrowserProgramProviderFileName), std::string(kBrowserProgramProviderIdentifier));
    std::filesystem::create_directories(resource(nodePath()).parent_path());
    std::filesystem::copy_file(node, resource(nodePath()));
    ::chmod(resource(nodePath()).c_str(), 0755);
    list(std::string(kOwnedRuntimeNodeIdentifier), foundation::testing::readTestFile(resource(nodePath())), true);
    place(nodeFolder() + std::string(kOwnedRuntimeNodeLicenceFile), "Node licence text\n");
    place(nodeFolder() + std::string(kOwnedRuntimeNodeLockFile), "{\"lockVersion\":1}\n");
    place(std::string(kOwnedRuntimeMainScriptPath), "export {};\n");
    place("BrowserRuntime/Owned/Backend/corvane-operator-backend.mjs", "export const backend = 1;\n");
    pins_ = {kNodeVersion, "", "", digestOf(resource(nodeFolder() + "LICENSE")),
             digestOf(resource(nodeFolder() + "node-runtime-lock.json"))};
    pinnedNode() = nodeContentDigest();
    manifest_ = foundation::JsonObject{{"schemaVersion", 2},
                                       {"architecture", "universal"},
                                       {"nodeVersion", kNodeVersion},
                                       {"files", foundation::JsonArray{}}};
    listFile(nodePath());
    listFile(nodeFolder() + "LICENSE");
    listFile(nodeFolder() + "node-runtime-lock.json");
    listFile(std::string(kOwnedRuntimeMainScriptPath));
    listFile("BrowserRuntime/Owned/Backend/corvane-operator-backend.mjs");
    writeManifest();
    std::filesystem::create_directories(dataHome());
  }

  std::filesystem::path resources() const { return package() / "Contents/Resources"; }
  std::filesystem::path resource(const std::string& relative) const { return resources() / relative; }
  std::filesystem::path helpers() const { return package() / "Contents/Helpers"; }
  std::filesystem::path manifestFile() const { return resource(std::string(kOwnedRuntimeManifestPath)); }
  std::filesystem::path dataHome() const { return root() / "data"; }
  static std::string nodeFolder() { return ownedRuntimeNodeFolder(kNodeVersion); }
  static std::string nodePath(VadedAppServerArchitecture architecture = kLaunchedArchitecture) {
    return ownedRuntimeNodeExecutablePath(kNodeVersion, architecture);
  }
  std::string nodeContentDigest(VadedAppServerArchitecture architecture = kLaunchedArchitecture) const {
    return ownedNodeContentDigest(digestOf(resource(nodePath(architecture))));
  }

  // Writes a file under the resource folder (not listed).
  void place(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(resource(relative).parent_path());
    foundation::testing::writeTestFile(resource(relative), bytes);
  }
  // Adds an entry for the file as it is now: the content digest for a Node executable, else the plain one.
  void listFile(const std::string& relative) {
    const std::string bytes = foundation::testing::readTestFile(resource(relative));
    const bool node = relative == nodePath(VadedAppServerArchitecture::arm64) ||
                      relative == nodePath(VadedAppServerArchitecture::x86_64);
    files().push_back(foundation::JsonObject{
        {"path", relative},
        {"sha256", node ? ownedNodeContentDigest(digestOf(resource(relative))) : digestOf(resource(relative))},
        {"bytes", static_cast<long long>(bytes.size())}});
  }
  foundation::JsonArray& files() { return *manifest_.ifObject()->at("files").ifArray(); }
  foundation::JsonObject& fileEntry(const std::string& relative) {
    for (auto& entry : files()) {
      if (*entry.findString("path") == relative) return *entry.ifObject();
    }
    throw std::runtime_error("no entry for " + relative);
  }
  foundation::JsonObject& manifest() { return *manifest_.ifObject(); }
  void writeManifest() const {
    foundation::testing::writeTestFile(manifestFile(), foundation::writeJson(manifest_).value());
  }

  OwnedBrowserRuntimePins& pins() { return pins_; }
  std::string& pinnedNode() {
    return kLaunchedArchitecture == VadedAppServerArchitecture::arm64 ? pins_.nodeContentDigestArm64
                                                                      : pins_.nodeContentDigestX86_64;
  }

  MacOSOwnedBrowserRuntimeArtifacts::Checks checks() const {
    return {pins_, std::make_shared<const MacOSVadedCodeSignatureValidator>(publicKey(), manifestPath()),
            platform::ApplicationLocations(
                platform::Environment::of({{"HOME", root().string()}, {"XDG_DATA_HOME", dataHome().string()}}))};
  }
  std::expected<MacOSOwnedBrowserRuntimeArtifacts, MacOSOwnedBrowserRuntimeArtifactFailure> verify(
      VadedAppServerArchitecture architecture = kLaunchedArchitecture) const {
    return MacOSOwnedBrowserRuntimeArtifacts::verifiedForLaunch(resources(), architecture, checks());
  }

 private:
  OwnedBrowserRuntimePins pins_;
  foundation::Json manifest_;
};

}  // namespace wayfern::testing
