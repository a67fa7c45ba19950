#include "app/browser_integration/native_host_verification/macos_corvane_zurirevi_native_host_verifier.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/browser_integration/testing/signed_helper_package.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using VerificationFailure = CorvaneZurireviNativeHostVerificationFailure;

struct HostPackage : testing::SignedHelperPackage {
  fs::path host = addHelper(std::string(kNativeHostExecutableName), std::string(kNativeHostCodeSigningIdentifier));

  MacOSCorvaneZurireviNativeHostVerifier verifier(std::shared_ptr<const ExecutableIdentityCheck> check = nullptr) const {
    return {package(), MacOSCorvaneZurireviNativeHostVerifier::packagedNativeHost(package()),
            check ? check : identityCheck()};
  }
  void listHost(const std::string& bytes, bool hardened = true) {
    list(std::string(kNativeHostCodeSigningIdentifier), bytes, hardened);
  }
};

TEST(NativeHostVerification, TheSignedPackagedHostGivesItsFixedEvidence) {
  HostPackage package;
  const auto evidence = package.verifier().verify();
  ASSERT_TRUE(evidence) << evidence.error().code();
  EXPECT_EQ(*evidence, (CorvaneZurireviNativeHostVerificationEvidence{
                           "ai.corvane.talvo.corvane-operator-native-host", {kThisProgramArchitecture}, true, true,
                           CorvaneZurireviBundledArtifactSource::applicationBundle}));
}

TEST(NativeHostVerification, RefusesTheFirstStepThatFails) {
  struct Case {
    const char* name;
    std::function<void(HostPackage&)> arrange;
    VerificationFailure expected;
    // Builds the verifier; the package's own by default.
    std::function<MacOSCorvaneZurireviNativeHostVerifier(const HostPackage&)> verifier = {};
  };
  const std::vector<Case> cases = {
      {"the host elsewhere than Contents/Helpers", [](auto&) {}, VerificationFailure::invalidBundlePath(),
       [](const HostPackage& p) {
         return MacOSCorvaneZurireviNativeHostVerifier(p.package(), p.package() / "Contents/MacOS/x", p.identityCheck());
       }},
      {"a relative package path", [](auto&) {}, VerificationFailure::invalidBundlePath(),
       [](const HostPackage& p) {
         return MacOSCorvaneZurireviNativeHostVerifier("Corvane Talvo", "Corvane Talvo/Contents/Helpers/x",
                                                       p.identityCheck());
       }},
      {"missing", [](auto& p) { fs::remove(p.host); }, VerificationFailure::fileUnavailable({"lstat", ENOENT})},
      {"a symbolic link to a valid host",
       [](auto& p) {
         fs::rename(p.host, p.root() / "real-host");
         fs::create_symlink(p.root() / "real-host", p.host);
       },
       VerificationFailure::symbolicLink()},
      {"a directory",
       [](auto& p) {
         fs::remove(p.host);
         fs::create_directory(p.host);
       },
       VerificationFailure::notRegularFile()},
      {"no execute bit", [](auto& p) { fs::permissions(p.host, fs::perms(0644)); }, VerificationFailure::notExecutable()},
      {"not an executable header",
       [](auto& p) { foundation::testing::writeTestFile(p.host, "#!/bin/sh\n"); }, VerificationFailure::malformedMachO()},
      {"built for the other architecture",
       [](auto& p) {
         const auto bytes = testing::withOtherArchitecture(foundation::testing::readTestFile(p.host));
         foundation::testing::writeTestFile(p.host, bytes);
         p.listHost(bytes);
       },
       VerificationFailure::universalArchitecturesMissing(
           {kThisProgramArchitecture == ExecutableArchitecture::x86_64 ? ExecutableArchitecture::arm64
                                                                      : ExecutableArchitecture::x86_64})},
      {"the application's manifest signature broken",
       [](auto& p) { foundation::testing::writeTestFile(codeSigningSignaturePath(p.manifestPath()), "not a signature"); },
       VerificationFailure::mainApplicationSignatureInvalid(static_cast<std::int32_t>(CodeSignatureStatus::signatureInvalid))},
      {"the application's manifest missing", [](auto& p) { fs::remove(p.manifestPath()); },
       VerificationFailure::mainApplicationSignatureInvalid(static_cast<std::int32_t>(CodeSignatureStatus::manifestUnreadable))},
      {"a host whose bytes the manifest does not list", [](auto& p) { p.listHost("other bytes"); },
       VerificationFailure::nativeHostSignatureInvalid(static_cast<std::int32_t>(CodeSignatureStatus::digestMismatch))},
      {"the right team under another identifier",
       [](auto& p) {
         const auto bytes = foundation::testing::readTestFile(p.host);
         p.listHost("other bytes");
         p.list("ai.corvane.talvo.other-helper", bytes, true);
       },
       VerificationFailure::nativeHostSignatureInvalid(static_cast<std::int32_t>(CodeSignatureStatus::digestMismatch))},
      {"listed without the hardened-runtime flag",
       [](auto& p) { p.listHost(foundation::testing::readTestFile(p.host), false); },
       VerificationFailure::hardenedRuntimeMissing()},
      {"a key that is no Ed25519 key", [](auto&) {}, VerificationFailure::mainApplicationSignatureInvalid(
                                                         static_cast<std::int32_t>(CodeSignatureStatus::publicKeyInvalid)),
       [](const HostPackage& p) {
         return p.verifier(std::make_shared<const ExecutableIdentityCheck>(std::vector<std::uint8_t>(5), p.manifestPath()));
       }},
  };
  for (const auto& testCase : cases) {
    HostPackage package;
    testCase.arrange(package);
    const auto verifier = testCase.verifier ? testCase.verifier(package) : package.verifier();
    const auto result = verifier.verify();
    ASSERT_FALSE(result) << testCase.name;
    EXPECT_EQ(result.error(), testCase.expected) << testCase.name << ": " << result.error().code();
  }
}

TEST(NativeHostVerification, AHostOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  HostPackage package;
  ASSERT_EQ(::chown(package.host.c_str(), 65534, 65534), 0);
  EXPECT_EQ(package.verifier().verify().error(), VerificationFailure::wrongOwner());
}

TEST(NativeHostVerification, AHostReplacedWhileItsIdentityIsCheckedIsRefused) {
  HostPackage package;
  const auto check = package.identityCheck();
  const MacOSCorvaneZurireviNativeHostVerifier verifier(
      package.package(), package.host, check, [&](int descriptor, const fs::path& file) {
        auto verified = check->verifyOpenFile(descriptor, file, kNativeHostExecutableName, kNativeHostCodeSigningIdentifier);
        fs::copy_file(file, file.string() + ".new");
        fs::rename(file.string() + ".new", file);
        return verified;
      });
  EXPECT_EQ(verifier.verify().error(), VerificationFailure::fileIdentityChanged());
}

}  // namespace
}  // namespace wayfern
