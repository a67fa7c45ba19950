#include <gtest/gtest.h>

#include <boost/url/parse.hpp>

#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_failure.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release_settings.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using InstallerFailure = MacOSOfficeToolsFailure;

TEST(MacOSOfficeToolsFailureTest, DescriptionsAreTheFixedTexts) {
  const std::vector<std::pair<InstallerFailure, std::string>> cases = {
      {InstallerFailure::download("offline"), "Download: offline"},
      {InstallerFailure::httpStatus(404), "Download HTTP 404"},
      {InstallerFailure::httpStatus(-7), "Download HTTP -7"},
      {InstallerFailure::integrity("/a/b", ""), "Integrity: /a/b: "},
      {InstallerFailure::filesystem("lockInstallation", "errno=9"), "lockInstallation: errno=9"},
      {InstallerFailure::command("/usr/bin/tar", 2, "x"), "/usr/bin/tar exited 2: x"},
      {InstallerFailure::command("/bin/t", -3, ""), "/bin/t exited -3: "},
      {InstallerFailure::cleanup(InstallerFailure::busy().description(), "r"),
       "Office Tools installation is already running.; cleanup: r"},
      {InstallerFailure::cancelled(), "Office Tools installation cancelled."},
      {InstallerFailure::unsupportedArchitecture(), "Office Tools 0.2.1 requires an x86-64 processor."},
  };
  for (const auto& [failure, text] : cases) EXPECT_EQ(failure.description(), text);
}

TEST(MacOSOfficeToolsFailureTest, ConversionKeepsFailuresAndTurnsCancellationAndOtherErrors) {
  EXPECT_EQ(officeToolsFailure(InstallerFailure::cancelled()), InstallerFailure::cancelled());
  EXPECT_EQ(officeToolsFailure(InstallerFailure::httpStatus(500)), InstallerFailure::httpStatus(500));
  EXPECT_EQ(officeToolsFailure(OfficeToolsStepError::cancellation()), InstallerFailure::cancelled());
  EXPECT_EQ(officeToolsFailure(OfficeToolsStepError::platform("No such file or directory (errno 2)")),
            InstallerFailure::filesystem("installOfficeTools", "No such file or directory (errno 2)"));
}

TEST(OfficeToolsReleaseTest, LayoutIsPathArithmeticBelowTheRoot) {
  const std::filesystem::path root = "/nowhere/Dursa Bar/OfficeTools";
  const auto installation = installationLayout(root);
  EXPECT_EQ(installation, installationLayout(root));
  const std::string platform(kOfficeToolsPlatform);
  EXPECT_EQ(platform, "linux-x86_64");
  EXPECT_EQ(installation.runtimeRoot, root / ("0.2.1/" + platform) / ("office-tools-0.2.1-" + platform));
  EXPECT_EQ(installation.pluginRoot, root / ("0.2.1/" + platform) / "plugin-0.2.1-app.10");
  const platform::ApplicationLocations locations(platform::Environment::of({{"HOME", "/home/someone"}}));
  EXPECT_EQ(defaultOfficeToolsRoot(locations).value(), "/home/someone/.local/share/Dursa Bar/OfficeTools");
  EXPECT_FALSE(defaultOfficeToolsRoot(platform::ApplicationLocations(platform::Environment::of({}))));
}

TEST(OfficeToolsReleaseTest, ArchiveAddressIsAnHttpsURLWithThePinnedPath) {
  const auto url = boost::urls::parse_absolute_uri(officeToolsArchiveURL());
  ASSERT_TRUE(url) << officeToolsArchiveURL();
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->path(), "/talvo/releases/office-tools-0.2.1-" + std::string(kOfficeToolsPlatform) + ".tar.xz");
}

TEST(OfficeToolsReleaseSettingsTest, BuildResourceDecodesAndTestBuildsHonourTheOverride) {
  const auto built = officeToolsReleaseSettings(platform::Environment::of({}));
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->archiveSize, -1);  // this build has no published package

  foundation::testing::TemporaryDirectory directory;
  OfficeToolsReleaseSettings settings{1234,
                                      std::string(64, 'a'),
                                      std::string(64, 'b'),
                                      7,
                                      "ABCDEFGHIJ",
                                      std::string(64, 'c'),
                                      {std::string(64, 'd'), std::string(64, 'e')}};
  foundation::testing::writeTestFile(directory.path() / "settings.json",
                                     foundation::writeJson(toJSON(settings)).value());
  const auto overridden = officeToolsReleaseSettings(platform::Environment::of(
      {{std::string(kOfficeToolsTestReleaseSettingsVariable), (directory.path() / "settings.json").string()}}));
  ASSERT_TRUE(overridden) << overridden.error();
  EXPECT_EQ(*overridden, officeToolsReleaseSettingsOverridable() ? settings : *built);
}

TEST(OfficeToolsReleaseSettingsTest, MalformedSettingsAreRefused) {
  const OfficeToolsReleaseSettings good{1,
                                        std::string(64, 'a'),
                                        std::string(64, 'b'),
                                        7,
                                        "ABCDEFGHIJ",
                                        std::string(64, 'c'),
                                        {std::string(64, 'd'), std::string(64, 'e')}};
  std::vector<OfficeToolsReleaseSettings> bad(5, good);
  bad[0].archiveSHA256 = std::string(64, 'A');
  bad[1].teamIdentifier = "abcdefghij";
  bad[2].manifestEntryCount = -1;
  bad[3].codeSigningPublicKey = "00";
  bad[4].archiveSize = -2;
  EXPECT_TRUE(foundation::decodeJSON<OfficeToolsReleaseSettings>(toJSON(good)));
  for (const auto& settings : bad) EXPECT_FALSE(foundation::decodeJSON<OfficeToolsReleaseSettings>(toJSON(settings)));
}

}  // namespace
}  // namespace wayfern
