#include "app/agent_runtime/process/home/macos_vaded_home_location.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/application_locations.hpp"
#include "platform/information_dictionary.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using HomeLocationFailure = MacOSVadedHomeLocationFailure;

platform::InformationDictionary dictionaryWith(std::optional<foundation::Json> environment) {
  foundation::JsonObject entries{{"Name", foundation::Json(std::string("Corvane Talvo"))}};
  if (environment) entries.emplace("WayfernCorvaneEnvironment", *environment);
  return platform::InformationDictionary(std::move(entries));
}

platform::ApplicationLocations locationsWith(std::map<std::string, std::string, std::less<>> variables) {
  return platform::ApplicationLocations(platform::Environment::of(std::move(variables)));
}

TEST(MacOSVadedHomeLocation, NamesTheHomeOfEachServiceEnvironmentInsideApplicationSupport) {
  const foundation::testing::TemporaryDirectory data;
  const auto locations = locationsWith({{"XDG_DATA_HOME", data.path().string()}});
  const fs::path runtime = data.path() / "Corvane Talvo" / "AgentRuntime";

  EXPECT_EQ(MacOSVadedHomeLocation::resolve(dictionaryWith(foundation::Json(std::string("production"))), locations),
            runtime / "VadedHome");
  EXPECT_EQ(MacOSVadedHomeLocation::resolve(dictionaryWith(foundation::Json(std::string("development"))), locations),
            runtime / "VadedHome-Development");
  EXPECT_TRUE(fs::is_empty(data.path())) << "resolving must create nothing";
}

TEST(MacOSVadedHomeLocation, FallsBackToTheDataHomeUnderHome) {
  EXPECT_EQ(MacOSVadedHomeLocation::resolve(dictionaryWith(foundation::Json(std::string("production"))),
                                            locationsWith({{"HOME", "/home/someone"}})),
            fs::path("/home/someone/.local/share/Corvane Talvo/AgentRuntime/VadedHome"));
}

TEST(MacOSVadedHomeLocation, ReportsTheEnvironmentBeforeApplicationSupport) {
  const auto noHome = locationsWith({});
  struct Case {
    std::optional<foundation::Json> value;
    HomeLocationFailure expected;
  };
  const Case cases[] = {
      {foundation::Json(std::string("Production")), HomeLocationFailure::corvaneEnvironmentInvalid("Production")},
      {foundation::Json(std::string("")), HomeLocationFailure::corvaneEnvironmentInvalid("")},
      {std::nullopt, HomeLocationFailure::corvaneEnvironmentMissing()},
      {foundation::Json(true), HomeLocationFailure::corvaneEnvironmentMissing()},
  };
  for (const Case& c : cases) {
    const auto home = MacOSVadedHomeLocation::resolve(dictionaryWith(c.value), noHome);
    ASSERT_FALSE(home);
    EXPECT_EQ(home.error(), c.expected) << c.expected.plainText();
  }
}

TEST(MacOSVadedHomeLocation, ReportsAnUnavailableApplicationSupportWithItsReason) {
  const auto home = MacOSVadedHomeLocation::resolve(dictionaryWith(foundation::Json(std::string("development"))),
                                                    locationsWith({{"HOME", "relative/home"}}));
  ASSERT_FALSE(home);
  EXPECT_EQ(home.error().kind(), HomeLocationFailure::Case::applicationSupportUnavailable);
  EXPECT_FALSE(home.error().evidence().empty());
}

TEST(MacOSVadedHomeLocationFailure, TextForms) {
  EXPECT_EQ(HomeLocationFailure::corvaneEnvironmentInvalid("Production").plainText(),
            "corvaneEnvironmentInvalid(\"Production\")");
  EXPECT_EQ(HomeLocationFailure::applicationSupportUnavailable("no home").qualifiedText(),
            "Wayfern.MacOSVadedHomeLocationFailure.applicationSupportUnavailable(reason: \"no home\")");
  EXPECT_EQ(HomeLocationFailure::corvaneEnvironmentMissing().plainText(), "corvaneEnvironmentMissing");
  EXPECT_NE(HomeLocationFailure::corvaneEnvironmentInvalid("a"), HomeLocationFailure::corvaneEnvironmentInvalid("b"));
}

}  // namespace
}  // namespace wayfern
