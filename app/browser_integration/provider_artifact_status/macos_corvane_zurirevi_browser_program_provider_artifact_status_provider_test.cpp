#include "app/browser_integration/provider_artifact_status/macos_corvane_zurirevi_browser_program_provider_artifact_status_provider.hpp"

#include <gtest/gtest.h>

#include "app/browser_integration/testing/signed_provider_package.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using ArtifactStatus = CorvaneZurireviBrowserProgramProviderArtifactStatus;

struct ArtifactFixture {
  testing::SignedProviderPackage package;
  fs::path dataHome = package.root() / "data";
  MacOSBrowserProgramProviderPreparation preparation{package.source(), dataHome, package.identityCheck()};
  MacOSCorvaneZurireviBrowserProgramProviderArtifactStatusProvider provider{preparation};
};

TEST(BrowserProgramProviderArtifactStatus, ThePackagedProviderIsVerifiedWithItsEvidence) {
  ArtifactFixture fixture;
  const CorvaneZurireviBrowserProgramProviderArtifactEvidence evidence{
      "ai.corvane.talvo.browser-program-provider", {kThisProgramArchitecture}, fixture.package.sourceDigest(), true,
      CorvaneZurireviBundledArtifactSource::applicationBundle};
  EXPECT_EQ(fixture.provider.status(), ArtifactStatus{ArtifactStatus::BundledArtifactVerified{evidence}});
}

TEST(BrowserProgramProviderArtifactStatus, ARefusalIsTheKindUnderTheArtifactPrefix) {
  struct Case {
    const char* name;
    std::function<void(ArtifactFixture&)> arrange;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"missing", [](auto& f) { fs::remove(f.package.source()); }, "browserProgramProviderArtifact.sourceMissing"},
      {"not listed", [](auto& f) { f.package.sign("other", true); }, "browserProgramProviderArtifact.signatureInvalid"},
      {"no hardened flag",
       [](auto& f) { f.package.sign(foundation::testing::readTestFile(f.package.source()), false); },
       "browserProgramProviderArtifact.hardenedRuntimeMissing"},
  };
  for (const auto& testCase : cases) {
    ArtifactFixture fixture;
    testCase.arrange(fixture);
    EXPECT_EQ(fixture.provider.status(), ArtifactStatus{ArtifactStatus::Unavailable{testCase.code}}) << testCase.name;
  }
}

TEST(BrowserProgramProviderArtifactStatus, APreparedCopyDoesNotChangeIt) {
  ArtifactFixture fixture;
  fs::create_directories(fixture.dataHome);
  ASSERT_TRUE(fixture.preparation.prepare());
  const auto before = fixture.provider.status();
  fs::remove(fixture.package.source());
  EXPECT_NE(fixture.provider.status(), before);
  EXPECT_EQ(fixture.provider.status(), ArtifactStatus{ArtifactStatus::Unavailable{"browserProgramProviderArtifact.sourceMissing"}});
}

}  // namespace
}  // namespace wayfern
