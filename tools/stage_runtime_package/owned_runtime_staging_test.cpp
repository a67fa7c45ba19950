#include "tools/stage_runtime_package/owned_runtime_staging.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/browser_integration/owned_runtime/artifacts/owned_browser_runtime_layout.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_node_content_digest.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern::staging {
namespace {

namespace fs = std::filesystem;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::writeTestFile;

constexpr auto kOwnedRuntimeArchitecture = VadedAppServerArchitecture::x86_64;
const std::string kNodeBytes =
    "\x7f"
    "ELF pretend node";

struct OwnedRuntimeSources {
  foundation::testing::TemporaryDirectory directory;
  OwnedRuntimeInputs inputs() const {
    return {directory.path() / "bin/node", "20.1.2", directory.path() / "LICENSE", directory.path() / "scripts"};
  }
  fs::path package() const { return directory.path() / "App"; }
  fs::path resources() const { return package() / "Contents/Resources"; }

  OwnedRuntimeSources() {
    writeTestFile(directory.path() / "lib/node-20", kNodeBytes);
    fs::create_directories(directory.path() / "bin");
    fs::create_symlink("../lib/node-20", directory.path() / "bin/node");
    writeTestFile(directory.path() / "LICENSE", "licence\n");
    writeTestFile(directory.path() / "scripts/Execution/owned-mcp-main.mjs", "export {};\n");
    writeTestFile(directory.path() / "scripts/Backend/backend.mjs", "export const b = 1;\n");
  }
};

TEST(OwnedRuntimeStagingTest, StagesTheNodeFileItsLicenceLockScriptsAndAManifestOfThemAll) {
  const OwnedRuntimeSources sources;
  const auto staged =
      stageOwnedRuntime(sources.inputs(), kOwnedRuntimeArchitecture, sources.resources(), sources.package());
  ASSERT_TRUE(staged) << staged.error().reason;

  // The file the link names, copied, never the link.
  const fs::path node = sources.resources() / ownedRuntimeNodeExecutablePath("20.1.2", kOwnedRuntimeArchitecture);
  EXPECT_EQ(node.string(), (sources.resources() / "BrowserRuntime/Node/20.1.2/linux-x64/node").string());
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(node)));
  EXPECT_EQ(readTestFile(node), kNodeBytes);
  EXPECT_EQ(permissionBits(node), 0755u);

  const fs::path folder = sources.resources() / "BrowserRuntime/Node/20.1.2";
  const auto lock = foundation::readJson(readTestFile(folder / "node-runtime-lock.json")).value();
  EXPECT_EQ(*lock.findString("source"), fs::canonical(sources.directory.path() / "lib/node-20").string());
  EXPECT_EQ(staged->pins,
            (OwnedBrowserRuntimePins{"20.1.2", "", ownedNodeContentDigest(foundation::sha256Hex(kNodeBytes)),
                                     foundation::sha256Hex(std::string("licence\n")),
                                     foundation::sha256Hex(readTestFile(folder / "node-runtime-lock.json"))}));
  EXPECT_EQ(staged->nodeEntry,
            (VadedCodeSigningManifestEntry{"Contents/Resources/BrowserRuntime/Node/20.1.2/linux-x64/node", "node",
                                           *VadedRuntimeDigest::make(foundation::sha256Hex(kNodeBytes)), true}));

  const auto manifest = foundation::readJson(readTestFile(sources.resources() / kOwnedRuntimeManifestPath)).value();
  EXPECT_EQ(manifest.find("schemaVersion")->ifInteger() != nullptr, true);
  EXPECT_EQ(*manifest.findString("architecture"), "x86_64");
  EXPECT_EQ(*manifest.findString("nodeVersion"), "20.1.2");
  std::vector<std::string> listed;
  for (const auto& entry : *manifest.find("files")->ifArray()) listed.push_back(*entry.findString("path"));
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "BrowserRuntime/Node/20.1.2/linux-x64/node", "BrowserRuntime/Node/20.1.2/LICENSE",
                        "BrowserRuntime/Node/20.1.2/node-runtime-lock.json", "BrowserRuntime/Owned/Backend/backend.mjs",
                        "BrowserRuntime/Owned/Execution/owned-mcp-main.mjs"}));
  EXPECT_EQ(*manifest.find("files")->ifArray()->front().findString("sha256"),
            ownedNodeContentDigest(foundation::sha256Hex(kNodeBytes)));
}

TEST(OwnedRuntimeStagingTest, MissingNodeOrLicenceStopsStagingWithTheFileNamed) {
  const OwnedRuntimeSources sources;
  auto inputs = sources.inputs();
  inputs.licence = sources.directory.path() / "missing-licence";
  const auto noLicence = stageOwnedRuntime(inputs, kOwnedRuntimeArchitecture, sources.resources(), sources.package());
  ASSERT_FALSE(noLicence);
  EXPECT_TRUE(noLicence.error().reason.starts_with("cannot copy the Node licence " + inputs.licence.string()))
      << noLicence.error().reason;

  inputs = sources.inputs();
  inputs.node = sources.directory.path() / "no-node";
  const auto noNode = stageOwnedRuntime(inputs, kOwnedRuntimeArchitecture, sources.resources(), sources.package());
  ASSERT_FALSE(noNode);
  EXPECT_TRUE(noNode.error().reason.starts_with("cannot resolve the Node executable " + inputs.node.string()))
      << noNode.error().reason;
}

}  // namespace
}  // namespace wayfern::staging
