#include "app/agent_tools/office_tools/lock/office_tools_runtime_signatures.hpp"

#include <gtest/gtest.h>

#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;

// A runtime with the three executables and the ticket, listed in a code manifest signed at test time.
class OfficeToolsRuntimeSignaturesTest : public ::testing::Test {
 protected:
  OfficeToolsRuntimeSignaturesTest() {
    VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(maker_.publicKey), {}};
    for (const auto& subject : kOfficeToolsSignatureSubjects) add(manifest, subject.path, subject.identifier);
    add(manifest, std::string(kOfficeToolsApplicationPath) + "/Contents/CodeResources", kOfficeToolsTicketIdentifier);
    EXPECT_TRUE(
        writeSignedVadedCodeSigningManifest(manifest, maker_.privateKey, runtime() / kOfficeToolsCodeManifestPath));
  }

  void add(VadedCodeSigningManifest& manifest, std::string_view path, std::string_view identifier) {
    const std::string content = "content of " + std::string(identifier);
    foundation::testing::writeTestFile(runtime() / path, content);
    manifest.entries.push_back(
        {std::string(path), std::string(identifier), *VadedRuntimeDigest::make(foundation::sha256Hex(content)), false});
  }
  static OfficeToolsReleaseSettings settingsFor(const CodeSigningKeyPair& keys) {
    OfficeToolsReleaseSettings settings;
    settings.codeSigningPublicKey = foundation::lowercaseHex(keys.publicKey);
    settings.teamIdentifier = codeSigningTeamIdentifier(keys.publicKey);
    return settings;
  }
  std::pair<std::string, std::string> refusal(const OfficeToolsReleaseSettings& settings) const {
    const auto checked = verifyRuntimeSignatures(runtime(), settings);
    if (checked) return {"passed", ""};
    const auto& integrity = std::get<MacOSOfficeToolsFailure::Integrity>(checked.error().failure()->payload());
    return {integrity.path, integrity.reason};
  }
  fs::path runtime() const { return directory_.path() / "office-tools"; }

  foundation::testing::TemporaryDirectory directory_;
  CodeSigningKeyPair maker_ = generateCodeSigningKeyPair().value();
};

TEST_F(OfficeToolsRuntimeSignaturesTest, MakersSignedRuntimePasses) {
  EXPECT_EQ(refusal(settingsFor(maker_)).first, "passed");
}

TEST_F(OfficeToolsRuntimeSignaturesTest, AnotherKeyIsRefusedAtTheFirstExecutable) {
  const auto other = generateCodeSigningKeyPair().value();
  const auto [path, reason] = refusal(settingsFor(other));
  EXPECT_EQ(path, (runtime() / kOfficeToolsSignatureSubjects[0].path).string());
  EXPECT_EQ(reason, "code signature invalid: validation-status=" +
                        std::to_string(static_cast<int>(CodeSignatureStatus::signatureInvalid)));

  auto mismatched = settingsFor(maker_);
  mismatched.teamIdentifier = "ABCDEFGHIJ";
  EXPECT_EQ(refusal(mismatched).first, (runtime() / kOfficeToolsCodeManifestPath).string());
}

TEST_F(OfficeToolsRuntimeSignaturesTest, ChangedFileIsRefusedAndLaterOnesAreNotChecked) {
  foundation::testing::writeTestFile(runtime() / kOfficeToolsSignatureSubjects[1].path, "changed");
  fs::remove(runtime() / kOfficeToolsSignatureSubjects[2].path);
  const auto [path, reason] = refusal(settingsFor(maker_));
  EXPECT_EQ(path, (runtime() / kOfficeToolsSignatureSubjects[1].path).string());
  EXPECT_EQ(reason, "code signature invalid: validation-status=" +
                        std::to_string(static_cast<int>(CodeSignatureStatus::digestMismatch)));
}

TEST_F(OfficeToolsRuntimeSignaturesTest, MissingTicketIsNamedWithItsPath) {
  const fs::path ticket = runtime() / kOfficeToolsApplicationPath / "Contents/CodeResources";
  fs::remove(ticket);
  EXPECT_EQ(refusal(settingsFor(maker_)),
            std::pair(ticket.string(), std::string("stapled application ticket missing")));
  foundation::testing::writeTestFile(ticket, "another ticket");
  EXPECT_EQ(refusal(settingsFor(maker_)).first, ticket.string());
}

}  // namespace
}  // namespace wayfern
