#include "platform/browser_installation/chrome_profile_inspection.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace platform {
namespace {

constexpr std::string_view kProfileExtension = "abcdefghijklmnopabcdefghijklmnop";

// The preferences text of a profile whose settings hold `entry` for the extension.
std::string preferencesWith(std::string_view entry) {
  return R"({"extensions":{"settings":{")" + std::string(kProfileExtension) + R"(":)" + std::string(entry) + "}}}";
}

std::string entryOf(std::string_view version, std::string_view more = "") {
  return R"({"manifest":{"version":")" + std::string(version) + R"("},"path":")" + std::string(kProfileExtension) +
         "/" + std::string(version) + "_0\"" + std::string(more) + "}";
}

struct ProfileFixture {
  std::optional<std::string> preferences;
  std::optional<std::string> securePreferences;
  std::optional<std::string> manifestVersion;  // the unpacked extension's manifest, at the entry's path
  std::string manifestFolder = "1.0.5_0";
};

struct Expected {
  std::string status;
  std::string reason;
  std::string version;
};

class ChromeProfileInspectionTest : public ::testing::Test {
 protected:
  BrowserChromeInstallationEvidence inspect(const ProfileFixture& fixture) {
    std::filesystem::remove_all(profile());
    std::filesystem::create_directories(profile());
    if (fixture.preferences) foundation::testing::writeTestFile(profile() / "Preferences", *fixture.preferences);
    if (fixture.securePreferences) {
      foundation::testing::writeTestFile(profile() / "Secure Preferences", *fixture.securePreferences);
    }
    if (fixture.manifestVersion) {
      foundation::testing::writeTestFile(
          profile() / "Extensions" / kProfileExtension / fixture.manifestFolder / "manifest.json",
          R"({"manifest_version":3,"version":")" + *fixture.manifestVersion + "\"}");
    }
    return inspectChromeProfile(profile(), "Work", kProfileExtension);
  }
  std::filesystem::path profile() const { return directory_.path() / "Default"; }

 private:
  foundation::testing::TemporaryDirectory directory_;
};

TEST_F(ChromeProfileInspectionTest, ConcludesEachStatusFromTheRecordedEntry) {
  const std::string installed = entryOf("1.0.5");
  const struct Case {
    const char* name;
    ProfileFixture fixture;
    Expected expected;
  } cases[] = {
      {"installed", {preferencesWith(installed), std::nullopt, "1.0.5"}, {"installed", "profilePreferences", "1.0.5"}},
      {"secure entry chosen over an empty one",
       {preferencesWith("{}"), preferencesWith(installed), "1.0.5"},
       {"installed", "profilePreferences", "1.0.5"}},
      {"disabled by state",
       {preferencesWith(entryOf("1.0.5", R"(,"state":0)")), std::nullopt, "1.0.5"},
       {"disabled", "profilePreferences", "1.0.5"}},
      {"disabled by a reason",
       {preferencesWith(entryOf("1.0.5", R"(,"disable_reasons":[0,8])")), std::nullopt, "1.0.5"},
       {"disabled", "profilePreferences", "1.0.5"}},
      {"zero reasons are no reason",
       {preferencesWith(entryOf("1.0.5", R"(,"disable_reasons":[0,0])")), std::nullopt, "1.0.5"},
       {"installed", "profilePreferences", "1.0.5"}},
      {"blocklisted",
       {preferencesWith(entryOf("1.0.5", R"(,"blacklist_state":1)")), std::nullopt, "1.0.5"},
       {"disabled", "profilePreferences", "1.0.5"}},
      {"a text blocklist state is ignored",
       {preferencesWith(entryOf("1.0.5", R"(,"blacklist_state":"1")")), std::nullopt, "1.0.5"},
       {"installed", "profilePreferences", "1.0.5"}},
      {"outdated even when disabled",
       {preferencesWith(entryOf("1.0.4", R"(,"state":0)")), std::nullopt, "1.0.4", "1.0.4_0"},
       {"update_required", "minimumVersion1.0.5", "1.0.4"}},
      {"no entry",
       {R"({"extensions":{"settings":{}}})", std::nullopt, std::nullopt},
       {"missing", "extensionEntryAbsent", ""}},
      {"uninstalled before the manifest is read",
       {preferencesWith(R"({"state":2})"), std::nullopt, std::nullopt},
       {"missing", "extensionUninstalled", ""}},
      {"two different entries",
       {preferencesWith(installed), preferencesWith(entryOf("1.0.6")), "1.0.5"},
       {"reinstall_required", "extensionPreferencesConflict", ""}},
      {"empty entries",
       {preferencesWith("{}"), preferencesWith("{}"), std::nullopt},
       {"reinstall_required", "extensionEntryEmpty", ""}},
      {"malformed version",
       {preferencesWith(entryOf("1.0.x")), std::nullopt, std::nullopt},
       {"reinstall_required", "extensionVersionInvalid", ""}},
      {"no path",
       {preferencesWith(R"({"manifest":{"version":"1.0.5"}})"), std::nullopt, std::nullopt},
       {"reinstall_required", "extensionPathMissing", "1.0.5"}},
      {"path of three pieces",
       {preferencesWith(R"({"manifest":{"version":"1.0.5"},"path":")" + std::string(kProfileExtension) +
                        R"(/1.0.5_0/x"})"),
        std::nullopt, std::nullopt},
       {"reinstall_required", "extensionPathInvalid", "1.0.5"}},
      {"path climbing out",
       {preferencesWith(R"({"manifest":{"version":"1.0.5"},"path":")" + std::string(kProfileExtension) + R"(/.."})"),
        std::nullopt, std::nullopt},
       {"reinstall_required", "extensionPathInvalid", "1.0.5"}},
      {"path of another extension",
       {preferencesWith(R"({"manifest":{"version":"1.0.5"},"path":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb/1.0.5_0"})"),
        std::nullopt, std::nullopt},
       {"reinstall_required", "extensionPathInvalid", "1.0.5"}},
      {"manifest of another version",
       {preferencesWith(installed), std::nullopt, "1.0.6"},
       {"reinstall_required", "extensionManifestMismatch", "1.0.5"}},
      {"manifest missing",
       {preferencesWith(installed), std::nullopt, std::nullopt},
       {"reinstall_required", "extensionFilesMissing", ""}},
      {"reasons of the wrong type",
       {preferencesWith(entryOf("1.0.5", R"(,"disable_reasons":"8")")), std::nullopt, "1.0.5"},
       {"reinstall_required", "extensionDisableReasonsInvalid", "1.0.5"}},
      {"state out of range",
       {preferencesWith(entryOf("1.0.5", R"(,"state":3)")), std::nullopt, "1.0.5"},
       {"reinstall_required", "extensionStateInvalid", "1.0.5"}},
      {"state a fraction",
       {preferencesWith(entryOf("1.0.5", R"(,"state":1.5)")), std::nullopt, "1.0.5"},
       {"reinstall_required", "extensionStateInvalid", "1.0.5"}},
      {"no preferences",
       {std::nullopt, std::nullopt, std::nullopt},
       {"reinstall_required", "profilePreferencesMissing", ""}},
      {"settings not an object",
       {R"({"extensions":{"settings":[]}})", std::nullopt, std::nullopt},
       {"reinstall_required", "profilePreferencesCorrupt", ""}},
      {"preferences not JSON",
       {"{", std::nullopt, std::nullopt},
       {"reinstall_required", "profilePreferencesCorrupt", ""}},
  };
  for (const auto& c : cases) {
    const auto evidence = inspect(c.fixture);
    EXPECT_EQ(evidence.status, c.expected.status) << c.name;
    EXPECT_EQ(evidence.reason, c.expected.reason) << c.name;
    EXPECT_EQ(evidence.version, c.expected.version) << c.name;
    EXPECT_EQ(evidence.profile, "Work") << c.name;
    ASSERT_TRUE(evidence.diagnostic) << c.name;
    EXPECT_EQ(evidence.diagnostic->relatedPaths,
              (std::vector<std::string>{profile().string(), (profile() / "Preferences").string(),
                                        (profile() / "Secure Preferences").string()}))
        << c.name;
  }
}

TEST_F(ChromeProfileInspectionTest, TheDiagnosticNamesTheFileThatFailed) {
  const auto missingManifest = inspect({preferencesWith(entryOf("1.0.5")), std::nullopt, std::nullopt});
  EXPECT_EQ(missingManifest.diagnostic->stage, "extensionFiles");
  EXPECT_EQ(missingManifest.diagnostic->attemptedPath,
            (profile() / "Extensions" / kProfileExtension / "1.0.5_0" / "manifest.json").string());
  ASSERT_EQ(missingManifest.diagnostic->failures.size(), 2u);
  EXPECT_EQ(missingManifest.diagnostic->failures[0].code, installation_error_code::fileReadNoSuchFile);
  EXPECT_EQ(missingManifest.diagnostic->failures[1].domain, kPOSIXErrorDomain);

  // A shape error inside the file is found after the read, so it names no file.
  const auto corrupt = inspect({R"({"extensions":[]})", std::nullopt, std::nullopt});
  EXPECT_EQ(corrupt.diagnostic->attemptedPath, std::nullopt);
  EXPECT_EQ(corrupt.diagnostic->failures.size(), 1u);
}

TEST_F(ChromeProfileInspectionTest, AProfileThatIsNoFolderIsUnavailable) {
  const foundation::testing::TemporaryDirectory directory;
  foundation::testing::writeTestFile(directory.path() / "Default", "");
  const auto file = inspectChromeProfile(directory.path() / "Default", "Work", kProfileExtension);
  EXPECT_EQ(file.reason, "profileDirectoryUnavailable");
  EXPECT_TRUE(file.diagnostic->failures.empty());
  const auto absent = inspectChromeProfile(directory.path() / "Absent", "Work", kProfileExtension);
  EXPECT_EQ(absent.reason, "profileDirectoryUnavailable");
  EXPECT_EQ(absent.diagnostic->stage, "profileDirectory");
  EXPECT_FALSE(absent.diagnostic->failures.empty());
}

TEST(ChromeExtensionRecord, EntriesCompareNumbersByValue) {
  const auto parse = [](std::string_view text) { return *foundation::readJson(text)->ifObject(); };
  EXPECT_TRUE(chromeExtensionEntriesEqual(parse(R"({"a":[1,{"b":2}]})"), parse(R"({"a":[1.0,{"b":2}]})")));
  EXPECT_FALSE(chromeExtensionEntriesEqual(parse(R"({"a":1})"), parse(R"({"a":"1"})")));
  EXPECT_FALSE(chromeExtensionEntriesEqual(parse("{}"), std::nullopt));
  EXPECT_TRUE(chromeExtensionEntriesEqual(std::nullopt, std::nullopt));
}

TEST(ChromeExtensionRecord, VersionsMeetTheMinimumPieceByPiece) {
  const std::pair<const char*, std::optional<bool>> cases[] = {
      {"1.0.5", true},
      {"1.0.5.0", true},
      {"1.1", true},
      {"2", true},
      {"1.0.4.9", false},
      {"0.9", false},
      {"1.0.x", std::nullopt},
      {"1..5", std::nullopt},
      {"1.0.5.0.1", std::nullopt},
      {"70000", std::nullopt},
      {"", std::nullopt},
      {"+1.0.5", std::nullopt},
  };
  for (const auto& [version, meets] : cases) EXPECT_EQ(chromeExtensionVersionMeetsMinimum(version), meets) << version;
}

}  // namespace
}  // namespace platform
