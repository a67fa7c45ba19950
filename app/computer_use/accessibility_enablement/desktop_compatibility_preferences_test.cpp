// The compatibility assertion on real desktop settings: the installed schemas with a key file of the
// test's own as the settings store, read back from the file after each step, and its restore record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/accessibility_enablement/compatibility_assertion.hpp"
#include "app/computer_use/accessibility_enablement/desktop_compatibility_preferences.hpp"
#include "app/computer_use/accessibility_enablement/testing/evidence_text.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/application_locations.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kInstalledSchemas = "/usr/share/glib-2.0/schemas";
const std::string kInterfaceGroup = "org/gnome/desktop/interface";
const std::string kScreenReaderGroup = "org/gnome/desktop/a11y/applications";
const platform::ChildTermination kExitedWell{platform::ChildTermination::Kind::exited, 0};
// What the child run below does: "assert" (and end with the assertion held) or "start" only.
constexpr const char* kChildStepVariable = "CT_COMPATIBILITY_PREFERENCES_CHILD_STEP";
constexpr std::string_view kEvidencePrefix = "evidence ";

// The value the key file stores for `key` in `group`; nothing when it stores none (or there is no file).
std::optional<std::string> storedValue(const std::filesystem::path& keyFile, std::string_view group, std::string_view key) {
  std::ifstream file(keyFile);
  std::string currentGroup;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with('[') && line.ends_with(']')) {
      currentGroup = line.substr(1, line.size() - 2);
    } else if (currentGroup == group && line.starts_with(std::string(key) + "=")) {
      return line.substr(key.size() + 1);
    }
  }
  return std::nullopt;
}

using testing::assertionEvidenceText;
using testing::evidenceText;

class DesktopCompatibilityPreferencesTest : public ::testing::Test {
 protected:
  // The assertion for this process, as one listed application's owner, with `preferences`.
  std::optional<foundation::Json> assertWith(CompatibilityPreferences& preferences) {
    assertion_ = std::make_shared<MacOSComputerCompatibilityAssertion>(preferences, clock_);
    return assertion_->apply(controllerID_, self_, scope_, false, {}).evidence;
  }
  // A compiled schema folder that holds some other schema only.
  static void compileAnotherSchemaOnly(const std::filesystem::path& folder) {
    foundation::testing::writeTestFile(folder / "org.example.Other.gschema.xml",
                                       R"(<schemalist><schema id="org.example.Other" path="/org/example/other/">
<key name="flag" type="b"><default>false</default></key></schema></schemalist>)");
    auto compiler = platform::ChildProcess::spawn(std::string("/usr/bin/glib-compile-schemas"), {folder.string()}, {});
    ASSERT_TRUE(compiler.has_value()) << compiler.error().describe();
    const auto compiled = compiler->waitForExit(30s);
    ASSERT_TRUE(compiled && *compiled && **compiled == kExitedWell);
    ASSERT_TRUE(std::filesystem::exists(folder / "gschemas.compiled"));
  }
  // Ends the owner, which puts the key back.
  void release() {
    assertion_->removeOwners(controllerID_);
    assertion_->reconcile(true);
  }

  foundation::testing::TemporaryDirectory home_;
  const std::filesystem::path keyFile_ = home_.path() / "glib-2.0" / "settings" / "keyfile";
  const std::filesystem::path record_ = home_.path() / "data" / std::string(kToolkitAccessibilityRestoreRecordName);
  foundation::SystemClock clock_;
  const foundation::Uuid controllerID_ = foundation::Uuid::random();
  const platform::ProcessInstanceIdentity self_ = platform::readProcessInstanceIdentity(::getpid()).value();
  const ComputerToolCallScope scope_ = ComputerToolCallScope::debug();
  std::shared_ptr<MacOSComputerCompatibilityAssertion> assertion_;
};

TEST_F(DesktopCompatibilityPreferencesTest, TheToolkitSettingIsSwitchedOnAndPutBackAsItWas) {
  struct Case {
    std::string name;
    std::string storedBefore;
    std::string evidence;
    std::optional<std::string> toolkitWhileAsserted;
    std::optional<std::string> toolkitAfter;
  };
  const std::vector<Case> cases = {
      {"nothing stored", "", assertionEvidenceText("enabled", true), "true", std::nullopt},
      {"switched off", "[" + kInterfaceGroup + "]\ntoolkit-accessibility=false\n", assertionEvidenceText("enabled", true),
       "true", "false"},
      {"already on", "[" + kInterfaceGroup + "]\ntoolkit-accessibility=true\n", assertionEvidenceText("alreadyEnabled"),
       "true", "true"},
      // The toolkits expose themselves to a running screen reader already.
      {"a screen reader on", "[" + kScreenReaderGroup + "]\nscreen-reader-enabled=true\n",
       assertionEvidenceText("alreadyEnabled"), std::nullopt, std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    std::filesystem::remove(keyFile_);
    if (!testCase.storedBefore.empty()) foundation::testing::writeTestFile(keyFile_, testCase.storedBefore);
    const auto screenReaderBefore = storedValue(keyFile_, kScreenReaderGroup, kScreenReaderKey);
    DesktopCompatibilityPreferences preferences(kInstalledSchemas, keyFile_, record_);

    EXPECT_EQ(evidenceText(assertWith(preferences)), testCase.evidence);
    EXPECT_EQ(storedValue(keyFile_, kInterfaceGroup, kToolkitAccessibilityKey), testCase.toolkitWhileAsserted);
    release();
    EXPECT_EQ(storedValue(keyFile_, kInterfaceGroup, kToolkitAccessibilityKey), testCase.toolkitAfter);
    EXPECT_FALSE(std::filesystem::exists(record_)) << "the restore record outlived the assertion";
    EXPECT_EQ(storedValue(keyFile_, kScreenReaderGroup, kScreenReaderKey), screenReaderBefore)
        << "the screen reader setting was written";
  }
}

TEST_F(DesktopCompatibilityPreferencesTest, WithoutTheDesktopsSchemaThePreferencesAreUnavailable) {
  // A compiled schema folder holding some other schema only, and a folder compiled into nothing.
  const auto otherSchemas = home_.path() / "other-schemas";
  ASSERT_NO_FATAL_FAILURE(compileAnotherSchemaOnly(otherSchemas));
  const auto noSchemas = home_.path() / "no-schemas";
  std::filesystem::create_directories(noSchemas);

  for (const auto& schemas : {otherSchemas, noSchemas}) {
    SCOPED_TRACE(schemas.filename().string());
    DesktopCompatibilityPreferences preferences(schemas, keyFile_, record_);
    EXPECT_EQ(evidenceText(assertWith(preferences)), evidenceText(foundation::Json(foundation::JsonObject{{"status", "compatibilityPreferencesUnavailable"}})));
    EXPECT_TRUE(assertion_->owners().empty());
    release();
    EXPECT_FALSE(std::filesystem::exists(keyFile_)) << "a setting was written";
  }
}

TEST_F(DesktopCompatibilityPreferencesTest, AnAssertionARunLeftInPlaceIsPutBackAtTheNextStart) {
  struct Case {
    std::string name;
    std::string storedBefore;
    std::optional<std::string> toolkitAfter;
  };
  const std::vector<Case> cases = {
      {"nothing stored", "", std::nullopt},
      {"switched off", "[" + kInterfaceGroup + "]\ntoolkit-accessibility=false\n", "false"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    std::filesystem::remove(keyFile_);
    if (!testCase.storedBefore.empty()) foundation::testing::writeTestFile(keyFile_, testCase.storedBefore);
    {
      // The run ends with its owner still holding the assertion.
      DesktopCompatibilityPreferences preferences(kInstalledSchemas, keyFile_, record_);
      EXPECT_EQ(evidenceText(assertWith(preferences)), assertionEvidenceText("enabled", true));
      assertion_.reset();
    }
    EXPECT_EQ(storedValue(keyFile_, kInterfaceGroup, kToolkitAccessibilityKey), "true");
    EXPECT_TRUE(std::filesystem::exists(record_));

    const DesktopCompatibilityPreferences nextStart(kInstalledSchemas, keyFile_, record_);
    EXPECT_EQ(storedValue(keyFile_, kInterfaceGroup, kToolkitAccessibilityKey), testCase.toolkitAfter);
    EXPECT_FALSE(std::filesystem::exists(record_));
  }
}

TEST_F(DesktopCompatibilityPreferencesTest, WithoutARestoreRecordTheSettingIsNotWritten) {
  // A file stands where the record's folder would be.
  foundation::testing::writeTestFile(home_.path() / "data", "");
  DesktopCompatibilityPreferences preferences(kInstalledSchemas, keyFile_, record_);
  EXPECT_EQ(evidenceText(assertWith(preferences)), assertionEvidenceText("enablementUnconfirmed", true));
  release();
  EXPECT_EQ(storedValue(keyFile_, kInterfaceGroup, kToolkitAccessibilityKey), std::nullopt);
}

// The production settings take the desktop's schemas and store from the environment, which GIO reads
// once per process: each step runs in a child run of this program, the test after this one.
TEST(DesktopCompatibilityPreferencesChild, AssertsOnTheSettingsItsEnvironmentNames) {
  const char* step = std::getenv(kChildStepVariable);
  if (step == nullptr) GTEST_SKIP() << "a step of DesktopCompatibilityPreferencesTest.TheDesktopsOwnSettingsComeFromTheEnvironment";
  DesktopCompatibilityPreferences preferences;
  if (std::string_view(step) != "assert") return;
  foundation::SystemClock clock;
  MacOSComputerCompatibilityAssertion assertion(preferences, clock);
  const auto applied = assertion.apply(foundation::Uuid::random(), platform::readProcessInstanceIdentity(::getpid()).value(),
                                       ComputerToolCallScope::debug(), false, {});
  std::cout << kEvidencePrefix << evidenceText(applied.evidence) << std::endl;
}

TEST_F(DesktopCompatibilityPreferencesTest, TheDesktopsOwnSettingsComeFromTheEnvironment) {
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  const auto dataHome = home_.path() / "data";
  const auto applicationRecord = dataHome / std::string(platform::kApplicationSupportFolderName) /
                                 std::string(kToolkitAccessibilityRestoreRecordName);
  const std::vector<std::string> desktop = {"GSETTINGS_BACKEND=keyfile", "HOME=" + home_.path().string(),
                                            "XDG_CONFIG_HOME=" + home_.path().string(),
                                            "XDG_DATA_HOME=" + dataHome.string()};
  // The evidence line the step printed ("none" for none), after it exited well.
  const auto runStep = [&](std::string_view step, std::vector<std::string> environment) -> std::string {
    environment.push_back(std::string(kChildStepVariable) + "=" + std::string(step));
    auto child = platform::ChildProcess::spawn(
        self, {"--gtest_filter=DesktopCompatibilityPreferencesChild.AssertsOnTheSettingsItsEnvironmentNames"}, environment);
    if (!child) return "not started: " + child.error().describe();
    child->closeStandardInput();
    foundation::testing::PipeReader output(child->standardOutput());
    std::string evidence = "none";
    while (const auto line = output.readLine()) {
      if (line->starts_with(kEvidencePrefix)) evidence = line->substr(kEvidencePrefix.size());
    }
    const auto ended = child->waitForExit(30s);
    EXPECT_TRUE(ended && *ended && **ended == kExitedWell) << "the " << step << " step failed";
    return evidence;
  };

  EXPECT_EQ(runStep("assert", desktop), assertionEvidenceText("enabled", true));
  EXPECT_EQ(storedValue(keyFile_, kInterfaceGroup, kToolkitAccessibilityKey), "true");
  EXPECT_TRUE(std::filesystem::exists(applicationRecord));
  EXPECT_EQ(runStep("start", desktop), "none");
  EXPECT_EQ(storedValue(keyFile_, kInterfaceGroup, kToolkitAccessibilityKey), std::nullopt) << "not put back";
  EXPECT_FALSE(std::filesystem::exists(applicationRecord));

  // Without the desktop's schemas among those the environment names.
  const auto otherSchemas = home_.path() / "other-schemas";
  ASSERT_NO_FATAL_FAILURE(compileAnotherSchemaOnly(otherSchemas));
  std::filesystem::create_directories(home_.path() / "no-data");
  auto withoutSchemas = desktop;
  withoutSchemas.push_back("GSETTINGS_SCHEMA_DIR=" + otherSchemas.string());
  withoutSchemas.push_back("XDG_DATA_DIRS=" + (home_.path() / "no-data").string());
  EXPECT_EQ(runStep("assert", withoutSchemas),
            evidenceText(foundation::Json(foundation::JsonObject{{"status", "compatibilityPreferencesUnavailable"}})));
  EXPECT_EQ(storedValue(keyFile_, kInterfaceGroup, kToolkitAccessibilityKey), std::nullopt);
}

}  // namespace
}  // namespace wayfern
