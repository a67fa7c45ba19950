#include "tools/stage_runtime_package/runtime_package_staging.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "platform/application_package.hpp"
#include "platform/information_dictionary.hpp"

namespace wayfern::staging {
namespace {

namespace fs = std::filesystem;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::ScopedUmask;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

constexpr auto kArchitecture = VadedAppServerArchitecture::x86_64;

// Programs and resources to stage, and where the package goes, in a temporary directory.
class StagingInputs {
 public:
  StagingInputs() : keys_(generateCodeSigningKeyPair().value()) {
    for (const auto* name : {"app-server", "code-mode-host", "rg", "zsh"}) {
      writeTestFile(directory_.path() / "programs" / name, std::string("#!/bin/sh\necho ") + name + "\n");
    }
    writeTestFile(resources() / "Catalog.json", "{}");
    writeTestFile(resources() / "nested/Instructions.json", "[]");
  }

  RuntimePackageInputs inputs() const {
    const fs::path programs = directory_.path() / "programs";
    return {programs / "app-server", programs / "code-mode-host", programs / "rg", programs / "zsh", resources(),
            version};
  }
  fs::path resources() const { return directory_.path() / "resources"; }
  platform::ApplicationPackage package() const { return platform::ApplicationPackage(directory_.path() / "out/App"); }
  const CodeSigningKeyPair& keys() const { return keys_; }

  std::string version = "2.3.4";

  std::expected<StagedRuntimePackage, StagingFailure> stage() const {
    return stageRuntimePackage(inputs(), keys_, kArchitecture, package().root());
  }

 private:
  TemporaryDirectory directory_;
  CodeSigningKeyPair keys_;
};

TEST(RuntimePackageStagingTest, StagesAVerifiablePackageWithTheSameModesUnderAnyUmask) {
  for (const ::mode_t mask : {0000, 0022, 0077}) {
    SCOPED_TRACE(mask);
    const ScopedUmask umask(mask);
    const StagingInputs staging;
    const auto staged = staging.stage();
    ASSERT_TRUE(staged.has_value()) << staged.error().reason;

    const auto package = staging.package();
    const auto locator = MacOSVadedAppServerBundleLocator::make(package.resourcesDirectory(), package.root()).value();
    const MacOSVadedAppServerBundleVerifier verifier(
        {staged->publicKey, package.resourcesDirectory() / kCodeSigningManifestPath}, std::nullopt,
        staged->expectations);
    EXPECT_TRUE(verifier.verify(locator, kArchitecture).has_value());
    EXPECT_TRUE(staged->expectations.profile(VadedAppServerArchitecture::arm64).fileDigests.empty());

    const fs::path root = locator.location(kArchitecture).packageRootURL;
    EXPECT_EQ(readTestFile(root / "vaded-path/rg"), "#!/bin/sh\necho rg\n");
    EXPECT_EQ(readTestFile(package.resourcesDirectory() / "nested/Instructions.json"), "[]");
    EXPECT_EQ(permissionBits(package.root()), 0755u);
    EXPECT_EQ(permissionBits(package.resourcesDirectory() / "nested"), 0755u);
    EXPECT_EQ(permissionBits(package.resourcesDirectory() / "nested/Instructions.json"), 0644u);
    EXPECT_EQ(permissionBits(root / "vaded-resources/zsh/bin"), 0755u);
    EXPECT_EQ(permissionBits(root / "vaded-resources/zsh/bin/zsh"), 0755u);
    EXPECT_EQ(permissionBits(root / "vaded-package.json"), 0644u);
    EXPECT_EQ(permissionBits(package.informationDictionaryFile()), 0644u);
  }
}

TEST(RuntimePackageStagingTest, TheInformationDictionaryNamesTheEnvironmentAndTheVersion) {
  StagingInputs staging;
  ASSERT_TRUE(staging.stage().has_value());
  const auto dictionary = platform::InformationDictionary::ofPackage(staging.package());
  ASSERT_TRUE(dictionary.has_value());
  EXPECT_EQ(dictionary->string("WayfernCorvaneEnvironment"), "production");
  EXPECT_EQ(dictionary->string("CFBundleShortVersionString"), "2.3.4");

  staging.version = "";
  const auto refused = staging.stage();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().reason, "the application version is empty");
  EXPECT_EQ(platform::InformationDictionary::ofPackage(staging.package())->string("CFBundleShortVersionString"), "2.3.4")
      << "the package staged before is kept";
}

TEST(RuntimePackageStagingTest, StagingAgainReplacesThePackageWhole) {
  const StagingInputs staging;
  ASSERT_TRUE(staging.stage().has_value());
  fs::remove(staging.resources() / "Catalog.json");
  ASSERT_TRUE(staging.stage().has_value());
  EXPECT_FALSE(fs::exists(staging.package().resourcesDirectory() / "Catalog.json"));
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(staging.package().root().parent_path()), {}),
            std::vector<fs::path>{staging.package().root()})
      << "nothing of the staging is left beside the package";
}

struct RefusedResources {
  std::string name;
  std::function<void(const fs::path& resources)> add;
  std::string reasonPart;
};

TEST(RuntimePackageStagingTest, RefusesResourcesItCannotShipAndKeepsThePreviousPackage) {
  const std::vector<RefusedResources> cases = {
      {"symbolic link",
       [](const fs::path& resources) { fs::create_symlink(resources / "Catalog.json", resources / "Link.json"); },
       "Link.json is not a regular file or directory"},
      {"name the build stages",
       [](const fs::path& resources) { writeTestFile(resources / "VadedRuntime/x", ""); },
       "must not hold \"VadedRuntime\""},
  };
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.name);
    const StagingInputs staging;
    ASSERT_TRUE(staging.stage().has_value());
    const std::string manifest =
        readTestFile(staging.package().resourcesDirectory() / kCodeSigningManifestPath);
    refused.add(staging.resources());

    const auto staged = staging.stage();
    ASSERT_FALSE(staged.has_value());
    EXPECT_NE(staged.error().reason.find(refused.reasonPart), std::string::npos) << staged.error().reason;
    EXPECT_EQ(readTestFile(staging.package().resourcesDirectory() / kCodeSigningManifestPath), manifest);
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(staging.package().root().parent_path()), {}),
              std::vector<fs::path>{staging.package().root()});
  }
}

// Our helpers are listed under their identifiers with the hardened flag, each only when given.
TEST(RuntimePackageStagingHelpersTest, ListsEachHelperGivenUnderItsIdentifier) {
  const struct {
    std::string name;
    bool worker;
    bool host;
    bool provider;
    bool lifecycle;
  } cases[] = {{"none", false, false, false, false},
               {"the worker", true, false, false, false},
               {"the host", false, true, false, false},
               {"the provider", false, false, true, false},
               {"the lifecycle helper", false, false, false, true},
               {"all", true, true, true, true}};
  for (const auto& testCase : cases) {
    const TemporaryDirectory directory;
    const auto keys = generateCodeSigningKeyPair().value();
    for (const auto* name : {"app-server", "code-mode-host", "rg", "zsh", "worker", "host", "provider", "lifecycle"}) {
      writeTestFile(directory.path() / name, std::string("#!/bin/sh\necho ") + name + "\n");
    }
    writeTestFile(directory.path() / "resources" / "Catalog.json", "{}");
    RuntimePackageInputs inputs{directory.path() / "app-server", directory.path() / "code-mode-host",
                                directory.path() / "rg", directory.path() / "zsh", directory.path() / "resources",
                                "1.0.0"};
    if (testCase.worker) inputs.computerProgramWorker = directory.path() / "worker";
    if (testCase.host) inputs.nativeHost = directory.path() / "host";
    if (testCase.provider) inputs.browserProgramProvider = directory.path() / "provider";
    if (testCase.lifecycle) inputs.browserLifecycleHelper = directory.path() / "lifecycle";
    const platform::ApplicationPackage package(directory.path() / "out" / "App");
    ASSERT_TRUE(stageRuntimePackage(inputs, keys, kArchitecture, package.root())) << testCase.name;
    const auto manifest = foundation::readJson(readTestFile(package.resourcesDirectory() / kCodeSigningManifestPath));
    const auto decoded = foundation::decodeJSON<VadedCodeSigningManifest>(*manifest).value();
    const struct {
      std::string_view identifier;
      bool listed;
      std::string content;
    } helpers[] = {{"ai.corvane.talvo.computer-program-worker", testCase.worker, "#!/bin/sh\necho worker\n"},
                   {"ai.corvane.talvo.corvane-operator-native-host", testCase.host, "#!/bin/sh\necho host\n"},
                   {"ai.corvane.talvo.browser-program-provider", testCase.provider, "#!/bin/sh\necho provider\n"},
                   {"ai.corvane.talvo.browser-lifecycle", testCase.lifecycle, "#!/bin/sh\necho lifecycle\n"}};
    for (const auto& helper : helpers) {
      const auto* entry = decoded.entryFor(helper.identifier);
      ASSERT_EQ(entry != nullptr, helper.listed) << testCase.name << " " << helper.identifier;
      if (entry == nullptr) continue;
      EXPECT_TRUE(entry->hardenedRuntime);
      EXPECT_EQ(entry->sha256.rawValue(), foundation::sha256Hex(helper.content));
      EXPECT_TRUE(entry->path.starts_with("Contents/Helpers/corvane-talvo-")) << entry->path;
    }
  }
}

}  // namespace
}  // namespace wayfern::staging
