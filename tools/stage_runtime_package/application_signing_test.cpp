#include "tools/stage_runtime_package/application_signing.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "platform/application_package.hpp"
#include "tools/stage_runtime_package/runtime_package_staging.hpp"

namespace wayfern::staging {
namespace {

namespace fs = std::filesystem;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

class ApplicationSigningTest : public ::testing::Test {
 protected:
  fs::path manifestFile() const {
    return platform::ApplicationPackage(directory_.path()).resourcesDirectory() / kCodeSigningManifestPath;
  }
  fs::path program() const { return directory_.path() / "Contents" / "MacOS" / "corvane-talvo"; }
  void writeManifest(const CodeSigningKeyPair& signer) {
    const VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(signer.publicKey),
                                            {{"Contents/Helpers/helper", "ai.corvane.talvo.helper",
                                              *VadedRuntimeDigest::make(std::string(64, 'a')), true}}};
    fs::create_directories(manifestFile().parent_path());
    ASSERT_TRUE(writeSignedVadedCodeSigningManifest(manifest, signer.privateKey, manifestFile()));
  }
  bool applicationVerifies() const {
    return ExecutableIdentityCheck(keys_.publicKey, manifestFile())
        .verify(program(), "application", kApplicationIdentifier)
        .has_value();
  }

  TemporaryDirectory directory_;
  CodeSigningKeyPair keys_ = generateCodeSigningKeyPair().value();
};

// A program linked again is listed again in place of its earlier entry; the helpers stay listed.
TEST_F(ApplicationSigningTest, TheLatestProgramIsListedOnceBesideTheHelpers) {
  writeManifest(keys_);
  for (const char* build : {"#!/bin/sh\necho first\n", "#!/bin/sh\necho second\n"}) {
    writeTestFile(program(), build);
    ASSERT_TRUE(signApplicationIntoManifest(keys_, directory_.path(), program()));
    EXPECT_TRUE(applicationVerifies());
  }
  const auto manifest = foundation::readJson(foundation::testing::readTestFile(manifestFile()));
  ASSERT_TRUE(manifest);
  const auto decoded = foundation::decodeJSON<VadedCodeSigningManifest>(*manifest);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->entries.size(), 2u);
  EXPECT_NE(decoded->entryFor("ai.corvane.talvo.helper"), nullptr);
}

TEST_F(ApplicationSigningTest, RefusesAPackageNotStagedOrSignedWithAnotherKey) {
  writeTestFile(program(), "#!/bin/sh\n");
  EXPECT_FALSE(signApplicationIntoManifest(keys_, directory_.path(), program()));
  writeManifest(generateCodeSigningKeyPair().value());
  EXPECT_FALSE(signApplicationIntoManifest(keys_, directory_.path(), program()));
  EXPECT_FALSE(applicationVerifies());
}

}  // namespace
}  // namespace wayfern::staging
