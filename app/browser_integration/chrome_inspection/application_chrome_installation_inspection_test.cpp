// Real user-data trees in temporary folders and the real /proc: the "running Chrome" of a source window
// is a child process started with the user-data option Chrome takes.
#include "app/browser_integration/chrome_inspection/application_chrome_installation_inspection.hpp"

#include <gtest/gtest.h>

#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/browser_installation/testing/process_group_child.hpp"
#include "platform/browser_installation/testing/scoped_configuration_home.hpp"

namespace wayfern {
namespace {

const std::string& productionID() { return CorvaneZurireviExtensionIdentifiers::ofBuild().production; }

constexpr std::string_view kLocalState =
    R"({"profile":{"last_used":"Default","info_cache":{"Default":{"name":"Personal"},"Profile 2":{"name":"Work"}}}})";

// The extension's entry in "Preferences" and its unpacked manifest, or no entry at all.
struct ProfileTree {
  std::optional<std::string> entry;  // the members of the entry, as JSON text
  std::optional<std::string> manifestVersion;
  bool preferences = true;
};

void writeProfile(const std::filesystem::path& profile, const ProfileTree& tree) {
  std::filesystem::create_directories(profile);
  if (tree.preferences) {
    const std::string settings = tree.entry ? R"({")" + productionID() + R"(":{)" + *tree.entry + "}}" : "{}";
    foundation::testing::writeTestFile(profile / "Preferences", R"({"extensions":{"settings":)" + settings + "}}");
  }
  if (tree.manifestVersion) {
    foundation::testing::writeTestFile(profile / "Extensions" / productionID() / "v" / "manifest.json",
                                       R"({"version":")" + *tree.manifestVersion + R"("})");
  }
}

std::string entryOf(std::string_view version, std::string_view extra = "") {
  return R"("manifest":{"version":")" + std::string(version) + R"("},"path":")" + productionID() + R"(/v")" +
         std::string(extra);
}

TEST(ApplicationChromeInspection, TheSourceWindowsChromeNamesTheFolderAndItsTitleTheProfile) {
  const foundation::testing::TemporaryDirectory userData;
  foundation::testing::writeTestFile(userData.path() / "Local State", kLocalState);
  // A process whose arguments are a Chrome's: the inspection reads them from /proc.
  const platform::testing::ProcessGroupChild chrome(
      {"/bin/sh", "-c", "sleep 60; :", "chrome", "--user-data-dir=" + userData.path().string()});
  ASSERT_GT(chrome.process(), 0);
  const platform::ChromeInspectionSourceWindow source{"com.google.Chrome", chrome.process(),
                                                      "Shop - Google Chrome - Work"};

  const struct {
    const char* name;
    ProfileTree tree;
    const char* status;
    const char* version;
    const char* reason;
  } cases[] = {
      {"an old version", {entryOf("1.0.4"), "1.0.4"}, "update_required", "1.0.4", "minimumVersion1.0.5"},
      {"a current version", {entryOf("1.2.0"), "1.2.0"}, "installed", "1.2.0", "profilePreferences"},
      {"turned off", {entryOf("1.2.0", R"(,"state":0)"), "1.2.0"}, "disabled", "1.2.0", "profilePreferences"},
      {"never added", {std::nullopt, std::nullopt}, "missing", "", "extensionEntryAbsent"},
      {"files of another version",
       {entryOf("1.2.0"), "1.1.0"},
       "reinstall_required",
       "1.2.0",
       "extensionManifestMismatch"},
      {"no preferences", {std::nullopt, std::nullopt, false}, "reinstall_required", "", "profilePreferencesMissing"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(userData.path() / "Profile 2");
    writeProfile(userData.path() / "Profile 2", c.tree);
    const auto evidence = inspectApplicationChromeInstallation(source);
    EXPECT_EQ(evidence.jsonValue(),
              foundation::Json(foundation::JsonObject{
                  {"status", c.status}, {"profile", "Work"}, {"version", c.version}, {"reason", c.reason}}))
        << c.name;
    ASSERT_TRUE(evidence.diagnostic.has_value()) << c.name;
    EXPECT_EQ(evidence.diagnostic->relatedPaths.front(), (userData.path() / "Profile 2").string()) << c.name;
  }

  // A preferences file past the reading limit is not read, and the diagnostic names it and its error.
  const auto preferences = userData.path() / "Profile 2" / "Preferences";
  writeProfile(userData.path() / "Profile 2", {entryOf("1.2.0"), "1.2.0"});
  std::filesystem::resize_file(preferences, 33'554'433);
  const auto tooLarge = inspectApplicationChromeInstallation(source);
  EXPECT_EQ(tooLarge.status, "unknown");
  EXPECT_EQ(tooLarge.reason, "profilePreferencesResourceLimit");
  const auto profile = (userData.path() / "Profile 2").string();
  EXPECT_EQ(
      tooLarge.diagnosticJSON(),
      foundation::Json(foundation::JsonObject{
          {"stage", "profilePreferences"},
          {"attemptedPath", preferences.string()},
          {"relatedPaths", foundation::JsonArray{profile, profile + "/Preferences", profile + "/Secure Preferences"}},
          {"errors", foundation::JsonArray{foundation::JsonObject{
                         {"domain", "NSCocoaErrorDomain"},
                         {"code", 263},
                         {"description", "The file couldn't be opened because it is too large."},
                         {"descriptionTruncated", false}}}},
          {"underlyingErrorsTruncated", false}}));
}

// A chromium window's setup is about chromium's profile, which holds the extension it connected; Google
// Chrome's folder beside it says nothing of it.
TEST(ApplicationChromeInspection, AChromiumSourceWindowIsInspectedInChromiumsOwnProfile) {
  const foundation::testing::TemporaryDirectory config;
  const platform::testing::ScopedConfigurationHome home(config.path());
  foundation::testing::writeTestFile(config.path() / "google-chrome" / "Local State", kLocalState);
  writeProfile(config.path() / "google-chrome" / "Profile 2", {std::nullopt, std::nullopt});
  const auto userData = config.path() / "chromium";
  foundation::testing::writeTestFile(userData / "Local State", kLocalState);
  writeProfile(userData / "Profile 2", {entryOf("1.2.0"), "1.2.0"});
  const platform::testing::ProcessGroupChild chromium(
      {"/bin/sh", "-c", "sleep 60; :", "chromium", "--user-data-dir=" + userData.string()});
  ASSERT_GT(chromium.process(), 0);

  const auto evidence =
      inspectApplicationChromeInstallation({"com.google.chrome.for.testing", chromium.process(), "Shop - Chromium - Work"});
  EXPECT_EQ(evidence.jsonValue(), foundation::Json(foundation::JsonObject{{"status", "installed"},
                                                                          {"profile", "Work"},
                                                                          {"version", "1.2.0"},
                                                                          {"reason", "profilePreferences"}}));
}

TEST(ApplicationChromeInspection, WithoutASourceTheDefaultFoldersLastUsedProfileIsInspected) {
  const foundation::testing::TemporaryDirectory config;
  const platform::testing::ScopedConfigurationHome home(config.path());
  const auto userData = config.path() / "google-chrome";
  foundation::testing::writeTestFile(userData / "Local State", kLocalState);
  writeProfile(userData / "Default", {entryOf("1.0.5"), "1.0.5"});
  const auto evidence = inspectApplicationChromeInstallation();
  EXPECT_EQ(evidence.status, "installed");
  EXPECT_EQ(evidence.profile, "Personal");

  // An application that is no Chrome of ours is not inspected at all.
  const auto other = inspectApplicationChromeInstallation({"org.example.Browser", std::nullopt, "x"});
  EXPECT_EQ(other.reason, "unsupportedChromeDistribution");
  EXPECT_EQ(other.diagnostic->relatedPaths, std::vector<std::string>{(userData / "Local State").string()});
}

}  // namespace
}  // namespace wayfern
