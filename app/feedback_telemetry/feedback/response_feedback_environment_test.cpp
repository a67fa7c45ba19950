#include "app/feedback_telemetry/feedback/response_feedback_environment.hpp"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <regex>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/application_package.hpp"
#include "platform/information_dictionary.hpp"

namespace wayfern {
namespace {

// A development build's reports say so (`./dev run` starts one, against stand-ins).
#ifdef NDEBUG
constexpr const char* kThisBuildsEnvironment = "production";
#else
constexpr const char* kThisBuildsEnvironment = "development";
#endif

TEST(ResponseFeedbackEnvironment, ReadsVersionAndBuildFromThePackage) {
  foundation::testing::TemporaryDirectory directory;
  const platform::ApplicationPackage package(directory.path() / "Corvane Talvo");
  foundation::testing::writeTestFile(package.informationDictionaryFile(),
                                     R"({"CFBundleShortVersionString":"1.4.2","CFBundleVersion":"1402"})");
  const auto bundle = platform::InformationDictionary::ofPackage(package);
  ASSERT_TRUE(bundle.has_value());

  const auto environment = ResponseFeedbackEnvironment::current("zh-Hans", &*bundle);
  EXPECT_EQ(environment.version, "1.4.2");
  EXPECT_EQ(environment.build, "1402");
  EXPECT_EQ(environment.language, "zh-Hans");
  EXPECT_EQ(environment.serviceEnvironment, kThisBuildsEnvironment);
  EXPECT_TRUE(std::regex_match(environment.systemVersion, std::regex(R"(\d+\.\d+\.\d+)"))) << environment.systemVersion;
  struct utsname system {};
  ASSERT_EQ(::uname(&system), 0);
  EXPECT_EQ(environment.systemBuild, system.version);
  EXPECT_TRUE(environment.architecture == "arm64" || environment.architecture == "x86_64");
}

TEST(ResponseFeedbackEnvironment, MissingOrNonTextBundleValuesAreUnknown) {
  const platform::InformationDictionary numbers(foundation::JsonObject{{"CFBundleShortVersionString", 3}});
  for (const platform::InformationDictionary* bundle : {&numbers, static_cast<const platform::InformationDictionary*>(nullptr)}) {
    const auto environment = ResponseFeedbackEnvironment::current("en", bundle);
    EXPECT_EQ(environment.version, "unknown");
    EXPECT_EQ(environment.build, "unknown");
  }
}

TEST(ResponseFeedbackEnvironment, DiagnosticSummaryHasNineLines) {
  const ResponseFeedbackEnvironment environment{"1.4.2", "1402", "en", "6.1.0", "#1 SMP", "arm64", "production"};
  EXPECT_EQ(environment.diagnosticSummary(),
            "Corvane Talvo\nApp version: 1.4.2\nApp build: 1402\nEnvironment: production\nLinux: 6.1.0\n"
            "OS build: #1 SMP\nArchitecture: arm64\nLanguage: en\nSource: talvo_mac_1.4.2");
}

}  // namespace
}  // namespace wayfern
