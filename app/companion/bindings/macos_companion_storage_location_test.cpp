#include "app/companion/bindings/macos_companion_storage_location.hpp"

#include <gtest/gtest.h>

#include <cerrno>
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
using LocationFailure = MacOSCompanionStorageLocationFailure;

platform::InformationDictionary dictionaryWith(std::optional<foundation::Json> environment) {
  foundation::JsonObject entries{{"Name", foundation::Json(std::string("Corvane Talvo"))}};
  if (environment) entries.emplace("WayfernCorvaneEnvironment", *environment);
  return platform::InformationDictionary(std::move(entries));
}

platform::ApplicationLocations locationsWith(std::map<std::string, std::string, std::less<>> variables) {
  return platform::ApplicationLocations(platform::Environment::of(std::move(variables)));
}

TEST(MacOSCompanionStorageLocation, NamesTheBindingFileOfEachEnvironmentAndOneWorkspaceRoot) {
  const foundation::testing::TemporaryDirectory data;
  const auto locations = locationsWith({{"XDG_DATA_HOME", data.path().string()}});
  const fs::path application = data.path() / "Corvane Talvo";

  const auto production = MacOSCompanionStorageLocation::resolve(dictionaryWith(foundation::Json("production")), locations);
  const auto development = MacOSCompanionStorageLocation::resolve(dictionaryWith(foundation::Json("development")), locations);
  ASSERT_TRUE(production && development);
  EXPECT_EQ(production->bindingStoreURL, application / "Windowing" / "thread-window-bindings-v1.json");
  EXPECT_EQ(development->bindingStoreURL, application / "Windowing" / "thread-window-bindings-development-v1.json");
  // A folder: the workspaces root ends in a separator, and no environment changes it.
  EXPECT_EQ(production->agentWorkspacesRootURL, application / "AgentWorkspaces" / "");
  EXPECT_EQ(development->agentWorkspacesRootURL, production->agentWorkspacesRootURL);
  EXPECT_TRUE(fs::is_empty(data.path())) << "resolving must create nothing";
}

TEST(MacOSCompanionStorageLocation, FallsBackToTheDataHomeUnderHome) {
  const auto location = MacOSCompanionStorageLocation::resolve(dictionaryWith(foundation::Json("production")),
                                                              locationsWith({{"HOME", "/home/someone"}}));
  ASSERT_TRUE(location);
  EXPECT_EQ(location->bindingStoreURL,
            fs::path("/home/someone/.local/share/Corvane Talvo/Windowing/thread-window-bindings-v1.json"));
}

TEST(MacOSCompanionStorageLocation, RefusesAnEnvironmentBeforeLookingForApplicationSupport) {
  const auto noHome = locationsWith({});
  struct Case {
    std::optional<foundation::Json> value;
    LocationFailure expected;
    std::string text;
  };
  const Case cases[] = {
      {foundation::Json("Production"), LocationFailure::corvaneEnvironmentInvalid("Production"),
       "corvaneEnvironmentInvalid(\"Production\")"},
      {foundation::Json(""), LocationFailure::corvaneEnvironmentInvalid(""), "corvaneEnvironmentInvalid(\"\")"},
      {std::nullopt, LocationFailure::corvaneEnvironmentMissing(), "corvaneEnvironmentMissing"},
      {foundation::Json(true), LocationFailure::corvaneEnvironmentMissing(), "corvaneEnvironmentMissing"},
      {foundation::Json(3), LocationFailure::corvaneEnvironmentMissing(), "corvaneEnvironmentMissing"},
      {foundation::Json("production"), LocationFailure::applicationSupportUnavailable(ENOENT),
       "applicationSupportUnavailable(code: 2)"},
  };
  for (const Case& c : cases) {
    const auto resolved = MacOSCompanionStorageLocation::resolve(dictionaryWith(c.value), noHome);
    ASSERT_FALSE(resolved) << c.text;
    EXPECT_EQ(resolved.error(), c.expected) << c.text;
    EXPECT_EQ(resolved.error().plainText(), c.text);
  }
}

}  // namespace
}  // namespace wayfern
