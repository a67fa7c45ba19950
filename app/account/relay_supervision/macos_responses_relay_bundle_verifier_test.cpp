#include "app/account/relay_supervision/macos_responses_relay_bundle_verifier.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using ServerFailure = VadedAppServerFailure;
using foundation::testing::writeTestFile;

TEST(ResponsesRelayBundleVerifierTest, AcceptsOnlyOurRelayAsAPlainExecutable) {
  foundation::testing::TemporaryDirectory directory;
  const auto keys = generateCodeSigningKeyPair().value();
  const auto manifestPath = directory.path() / "code-signing.json";
  const auto relay = directory.path() / "relay";
  const auto login = directory.path() / "login";
  const auto unsignedFile = directory.path() / "unsigned";
  const auto notExecutable = directory.path() / "not-executable";
  const auto link = directory.path() / "link";
  writeTestFile(relay, "relay program");
  writeTestFile(login, "sign-in program");
  writeTestFile(unsignedFile, "someone else's");
  writeTestFile(notExecutable, "relay program");
  for (const auto& path : {relay, login, unsignedFile}) fs::permissions(path, fs::perms::owner_all);
  fs::create_symlink(relay, link);
  const auto digest = [](std::string_view bytes) { return *VadedRuntimeDigest::make(foundation::sha256Hex(bytes)); };
  VadedCodeSigningManifest manifest{codeSigningTeamIdentifier(keys.publicKey), {}};
  manifest.entries.push_back({"relay", "ai.corvane.talvo.responses-relay", digest("relay program"), true});
  manifest.entries.push_back({"login", "ai.corvane.talvo.vodidud-login", digest("sign-in program"), true});
  ASSERT_TRUE(writeSignedVadedCodeSigningManifest(manifest, keys.privateKey, manifestPath));
  const MacOSResponsesRelayBundleVerifier verifier(
      std::make_shared<const MacOSVadedCodeSignatureValidator>(keys.publicKey, manifestPath));

  EXPECT_TRUE(verifier.verify(relay).has_value());
  const auto invalid = [](const fs::path& path, std::string reason) {
    return ServerFailure::responsesRelayExecutableInvalid(path.string(), std::move(reason));
  };
  const std::pair<fs::path, ServerFailure> refused[] = {
      {link, invalid(link, "not a regular executable")},
      {directory.path(), invalid(directory.path(), "not a regular executable")},
      {notExecutable, invalid(notExecutable, "not a regular executable")},
      {directory.path() / "missing", invalid(directory.path() / "missing", "No such file or directory")},
  };
  for (const auto& [path, expected] : refused) EXPECT_EQ(verifier.verify(path).error(), expected) << path;
  for (const auto& path : {login, unsignedFile}) {
    const auto failure = verifier.verify(path).error();
    EXPECT_EQ(failure.kind(), ServerFailure::Case::codeSignatureInvalid) << path;
    EXPECT_NE(failure.plainText().find("Contents/Helpers/corvane-talvo-responses-relay"), std::string::npos)
        << failure.plainText();
  }
}

}  // namespace
}  // namespace wayfern
