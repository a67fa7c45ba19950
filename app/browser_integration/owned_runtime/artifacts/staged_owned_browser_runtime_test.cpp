#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/browser_integration/owned_runtime/artifacts/macos_owned_browser_runtime_artifacts.hpp"
#include "app/browser_integration/owned_runtime/artifacts/testing/staged_owned_runtime_package.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using Kind = MacOSOwnedBrowserRuntimeArtifactFailure::Kind;

constexpr VadedAppServerArchitecture kArchitecture = kThisProgramArchitecture == ExecutableArchitecture::arm64
                                                         ? VadedAppServerArchitecture::arm64
                                                         : VadedAppServerArchitecture::x86_64;

TEST(StagedOwnedBrowserRuntimeTest, StagedNodeLicenceLockAndScriptsVerifyWithTheBuildsPins) {
  const testing::StagedOwnedRuntimePackage package;
  const auto pins = packagedOwnedBrowserRuntimePins();
  const auto artifacts =
      MacOSOwnedBrowserRuntimeArtifacts::verifiedForLaunch(package.resources(), kArchitecture, package.checks(pins));
  ASSERT_TRUE(artifacts) << artifacts.error().description();

  // The staged Node is the copied file itself, named in the lock record with its plain digest.
  const fs::path node =
      fs::canonical(package.resources()) / ownedRuntimeNodeExecutablePath(pins.nodeVersion, kArchitecture);
  EXPECT_EQ(artifacts->node.executableURL, node);
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(node)));
  const auto lock = foundation::readJson(foundation::testing::readTestFile(package.resources() /
                                                                           ownedRuntimeNodeFolder(pins.nodeVersion) /
                                                                           kOwnedRuntimeNodeLockFile))
                        .value();
  const auto* entry = lock.find("files")->find(ownedRuntimeNodeExecutablePath(pins.nodeVersion, kArchitecture));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(*entry->findString("sha256"), artifacts->node.sha256);
  EXPECT_EQ(*entry->findString("contentDigest"), pins.nodeContentDigest(kArchitecture));
  // The runtime's scripts as the build staged them: the entry and the backend it loads.
  EXPECT_EQ(artifacts->mainJS.executableURL, fs::canonical(package.resources()) / kOwnedRuntimeMainScriptPath);
  EXPECT_TRUE(
      fs::is_regular_file(package.resources() / kOwnedRuntimeTreePath / "Backend/corvane-operator-backend.mjs"));
}

TEST(StagedOwnedBrowserRuntimeTest, OneByteChangedInTheStagedNodeIsADigestMismatch) {
  const testing::StagedOwnedRuntimePackage package;
  const auto pins = packagedOwnedBrowserRuntimePins();
  const fs::path node = package.resources() / ownedRuntimeNodeExecutablePath(pins.nodeVersion, kArchitecture);
  {
    std::fstream file(node, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(fs::file_size(node) / 2));
    file.put('\x01');
  }
  const auto verified =
      MacOSOwnedBrowserRuntimeArtifacts::verifiedForLaunch(package.resources(), kArchitecture, package.checks(pins));
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().description(),
            "digestMismatch at " + fs::canonical(node).string() + ": manifest-size-or-sha256-mismatch");
}

}  // namespace
}  // namespace wayfern
