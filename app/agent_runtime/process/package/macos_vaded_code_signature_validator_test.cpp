#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/agent_runtime/process/testing/opened_files.hpp"
#include "app/agent_runtime/process/testing/runtime_package_test_support.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"

namespace wayfern {
namespace {

using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

constexpr std::string_view kIdentifier = "com.example.vaded-app-server";
constexpr std::string_view kLabel = "bin/vaded-app-server";
const std::string kProgram = "#!/bin/sh\necho the app-server\n";

using testing::digestOf;

// A package with one executable and a manifest signed by a key made for the test.
class SignedPackage {
 public:
  SignedPackage() : keys_(generateCodeSigningKeyPair().value()) {
    writeTestFile(executable(), kProgram);
    manifest_ = {codeSigningTeamIdentifier(keys_.publicKey),
                 {{"bin/vaded-code-mode-host", "com.example.code-mode-host", digestOf("host"), true},
                  {std::string(kLabel), std::string(kIdentifier), digestOf(kProgram), true}}};
    sign(manifest_);
  }

  std::filesystem::path executable() const { return directory_.path() / "package/bin/vaded-app-server"; }
  std::filesystem::path manifestPath() const { return directory_.path() / "code-signing.json"; }
  const CodeSigningKeyPair& keys() const { return keys_; }
  const VadedCodeSigningManifest& manifest() const { return manifest_; }
  const std::filesystem::path& root() const { return directory_.path(); }

  void sign(const VadedCodeSigningManifest& manifest, const std::vector<std::uint8_t>& privateKey) const {
    ASSERT_TRUE(writeSignedVadedCodeSigningManifest(manifest, privateKey, manifestPath()).has_value());
  }
  void sign(const VadedCodeSigningManifest& manifest) const { sign(manifest, keys_.privateKey); }

  MacOSVadedCodeSignatureValidator validator() const { return {keys_.publicKey, manifestPath()}; }

 private:
  TemporaryDirectory directory_;
  CodeSigningKeyPair keys_;
  VadedCodeSigningManifest manifest_;
};

// Whether the validation passed, without the descriptor it hands out.
std::expected<void, VadedAppServerFailure> outcome(const std::expected<foundation::UniqueDescriptor, VadedAppServerFailure>& validated) {
  if (!validated) return std::unexpected(validated.error());
  return {};
}

std::unexpected<VadedAppServerFailure> invalid(std::string reason) {
  return std::unexpected(VadedAppServerFailure::codeSignatureInvalid(std::string(kLabel), std::move(reason)));
}

TEST(MacOSVadedCodeSignatureValidator, AcceptsTheListedExecutableWhereverItSits) {
  const SignedPackage package;
  EXPECT_TRUE(package.validator().validate(package.executable(), kLabel, kIdentifier).has_value());

  const auto copy = package.root() / "prepared/copy-of-app-server";
  writeTestFile(copy, kProgram);
  EXPECT_TRUE(package.validator().validate(copy, "copy", kIdentifier).has_value());
}

TEST(MacOSVadedCodeSignatureValidator, ReadsTheManifestOnceAndHandsOutTheFilesItChecked) {
  const SignedPackage package;
  const auto host = package.root() / "package/bin/vaded-code-mode-host";
  writeTestFile(host, "host");
  testing::OpenedFiles opened;
  opened.watch(package.manifestPath());
  opened.watch(codeSigningSignaturePath(package.manifestPath()));
  const std::vector<CodeSignatureSubject> subjects = {{package.executable(), kLabel, kIdentifier},
                                                      {host, "bin/vaded-code-mode-host", "com.example.code-mode-host"}};

  auto files = package.validator().validate(subjects);
  ASSERT_TRUE(files.has_value()) << files.error().plainText();
  EXPECT_EQ(opened.take(), (std::multiset<std::filesystem::path>{package.manifestPath(),
                                                                 codeSigningSignaturePath(package.manifestPath())}));
  ASSERT_EQ(files->size(), 2u);
  // Another file takes the path: the descriptor still holds the one checked, and no child inherits it.
  writeTestFile(package.root() / "other", kProgram + "#");
  std::filesystem::rename(package.root() / "other", package.executable());
  EXPECT_EQ(foundation::sha256HexOfOpenFile(files->front().get(), package.executable()), digestOf(kProgram).rawValue());
  EXPECT_EQ(::fcntl(files->front().get(), F_GETFD), FD_CLOEXEC);
  EXPECT_EQ(foundation::sha256HexOfOpenFile(files->back().get(), host), digestOf("host").rawValue());
}

TEST(MacOSVadedCodeSignatureValidator, ReportsTheFirstFailingStep) {
  struct Case {
    const char* name;
    std::function<void(const SignedPackage&)> arrange;
    std::vector<std::uint8_t> publicKey;  // empty: the package's own key
    std::string identifier = std::string(kIdentifier);
    std::expected<void, VadedAppServerFailure> expected;
  };
  const auto otherKeys = generateCodeSigningKeyPair().value();
  const std::vector<Case> cases = {
      {"missing executable", [](const SignedPackage& p) { std::filesystem::remove(p.executable()); }, {},
       std::string(kIdentifier), invalid("create-status=-1001")},
      {"directory in place of the executable",
       [](const SignedPackage& p) {
         std::filesystem::remove(p.executable());
         std::filesystem::create_directory(p.executable());
       },
       {}, std::string(kIdentifier), invalid("create-status=-1003")},
      {"FIFO in place of the executable",
       [](const SignedPackage& p) {
         std::filesystem::remove(p.executable());
         ASSERT_EQ(::mkfifo(p.executable().c_str(), 0600), 0);
       },
       {}, std::string(kIdentifier), invalid("create-status=-1003")},
      {"no public key", [](const SignedPackage&) {}, {0x01}, std::string(kIdentifier),
       invalid("requirement-status=-2001")},
      {"empty identifier", [](const SignedPackage&) {}, {}, "", invalid("requirement-status=-2002")},
      {"no manifest", [](const SignedPackage& p) { std::filesystem::remove(p.manifestPath()); }, {},
       std::string(kIdentifier), invalid("validation-status=-3001")},
      {"directory in place of the manifest",
       [](const SignedPackage& p) {
         std::filesystem::remove(p.manifestPath());
         std::filesystem::create_directory(p.manifestPath());
       },
       {}, std::string(kIdentifier), invalid("validation-status=-3001")},
      {"no signature", [](const SignedPackage& p) { std::filesystem::remove(codeSigningSignaturePath(p.manifestPath())); },
       {}, std::string(kIdentifier), invalid("validation-status=-3002")},
      {"manifest changed after signing",
       [](const SignedPackage& p) { writeTestFile(p.manifestPath(), readTestFile(p.manifestPath()) + " "); }, {},
       std::string(kIdentifier), invalid("validation-status=-3003")},
      {"signature truncated",
       [](const SignedPackage& p) {
         const auto path = codeSigningSignaturePath(p.manifestPath());
         writeTestFile(path, readTestFile(path).substr(0, 63));
       },
       {}, std::string(kIdentifier), invalid("validation-status=-3003")},
      {"signed by another key", [](const SignedPackage&) {}, otherKeys.publicKey, std::string(kIdentifier),
       invalid("validation-status=-3003")},
      {"signed manifest that is not JSON",
       [](const SignedPackage& p) {
         writeTestFile(p.manifestPath(), "not json");
         const auto signature = signWithCodeSigningKey(p.keys().privateKey, "not json").value();
         writeTestFile(codeSigningSignaturePath(p.manifestPath()), std::string(signature.begin(), signature.end()));
       },
       {}, std::string(kIdentifier), invalid("validation-status=-3004")},
      {"another team",
       [](const SignedPackage& p) {
         auto manifest = p.manifest();
         manifest.team = "ABCDE12345";
         p.sign(manifest);
       },
       {}, std::string(kIdentifier), invalid("validation-status=-3005")},
      {"identifier not listed", [](const SignedPackage&) {}, {}, "com.example.other", invalid("validation-status=-3006")},
      {"executable changed", [](const SignedPackage& p) { writeTestFile(p.executable(), kProgram + "#"); }, {},
       std::string(kIdentifier), invalid("validation-status=-3008")},
      {"another listed executable's identifier", [](const SignedPackage&) {}, {}, "com.example.code-mode-host",
       invalid("validation-status=-3008")},
      {"not hardened",
       [](const SignedPackage& p) {
         auto manifest = p.manifest();
         manifest.entries[1].hardenedRuntime = false;
         p.sign(manifest);
       },
       {}, std::string(kIdentifier), std::unexpected(VadedAppServerFailure::hardenedRuntimeMissing(std::string(kLabel)))},
  };
  for (const auto& testCase : cases) {
    const SignedPackage package;
    testCase.arrange(package);
    const MacOSVadedCodeSignatureValidator validator(
        testCase.publicKey.empty() ? package.keys().publicKey : testCase.publicKey, package.manifestPath());
    EXPECT_EQ(outcome(validator.validate(package.executable(), kLabel, testCase.identifier)), testCase.expected)
        << testCase.name;
  }
}

TEST(MacOSVadedCodeSignatureValidator, AManifestSignedByAnotherKeyIsRefusedEvenWithOurTeam) {
  const SignedPackage package;
  const auto intruder = generateCodeSigningKeyPair().value();
  package.sign(package.manifest(), intruder.privateKey);
  EXPECT_EQ(outcome(package.validator().validate(package.executable(), kLabel, kIdentifier)),
            invalid("validation-status=-3003"));
}

}  // namespace
}  // namespace wayfern
