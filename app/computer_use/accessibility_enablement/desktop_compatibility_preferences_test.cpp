// The compatibility assertion on real desktop settings: the installed schemas with a key file of the
// test's own as the settings store, read back from the file after each step, and its restore record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/accessibility_enablement/compatibility_assertion.hpp"
#include "app/computer_use/accessibility_enablement/desktop_compatibility_preferences.hpp"
#include "app/computer_use/accessibility_enablement/testing/evidence_text.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kInstalledSchemas = "/usr/share/glib-2.0/schemas";
const std::string kInterfaceGroup = "org/gnome/desktop/interface";
const std::string kScreenReaderGroup = "org/gnome/desktop/a11y/applications";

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
  foundation::testing::writeTestFile(otherSchemas / "org.example.Other.gschema.xml",
                                     R"(<schemalist><schema id="org.example.Other" path="/org/example/other/">
<key name="flag" type="b"><default>false</default></key></schema></schemalist>)");
  auto compiler = platform::ChildProcess::spawn(std::string("/usr/bin/glib-compile-schemas"), {otherSchemas.string()}, {});
  ASSERT_TRUE(compiler.has_value()) << compiler.error().describe();
  const auto compiled = compiler->waitForExit(30s);
  ASSERT_TRUE(compiled && *compiled && **compiled == (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
  ASSERT_TRUE(std::filesystem::exists(otherSchemas / "gschemas.compiled"));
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

}  // namespace
}  // namespace wayfern
