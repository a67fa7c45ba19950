#include "app/settings_window/general/settings_version_text.hpp"

#include <gtest/gtest.h>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/information_dictionary.hpp"

namespace wayfern {
namespace {

// The version line of a package whose Info.json holds `entries`, read from a real file.
std::string versionLineOf(const std::string& entries, WayfernLanguage language) {
  foundation::testing::TemporaryDirectory directory;
  const auto file = directory.path() / "Info.json";
  foundation::testing::writeTestFile(file, entries);
  const auto bundle = platform::InformationDictionary::load(file);
  EXPECT_TRUE(bundle.has_value());
  return settingsVersionText(SettingsBundleVersion::of(*bundle), language);
}

TEST(SettingsVersionTextTest, ShortVersionAndBuildFallBackToEitherThenToTheInterfaceLanguagesText) {
  struct Case {
    const char* entries;
    WayfernLanguage language;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"CFBundleShortVersionString":"2.3.1","CFBundleVersion":"457"})", WayfernLanguage::english, "2.3.1 (457)"},
      {R"({"CFBundleShortVersionString":"2.3.1"})", WayfernLanguage::english, "2.3.1"},
      {R"({"CFBundleVersion":"457"})", WayfernLanguage::english, "457"},
      // Values that are not text count as missing.
      {R"({"CFBundleShortVersionString":2.3,"CFBundleVersion":"457"})", WayfernLanguage::english, "457"},
      {R"({"CFBundleShortVersionString":null,"CFBundleVersion":457})", WayfernLanguage::english, "Version unavailable"},
      {R"({})", WayfernLanguage::english, "Version unavailable"},
      // The interface language decides, whatever the process's locale.
      {R"({})", WayfernLanguage::arabic, "الإصدار غير متاح"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(versionLineOf(testCase.entries, testCase.language), testCase.expected) << testCase.entries;
  }
}

}  // namespace
}  // namespace wayfern
