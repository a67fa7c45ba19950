// The office plugin's registration against the extensions backend over the real bus, whose child is the
// stand-in runtime: what it sends for a fresh registration, a re-registration, an earlier version of
// our own plugin and the user's choices, and the conflicts it refuses to take over.
#include "app/agent_tools/office_tools/registration/office_plugin_registration.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"

namespace wayfern {
namespace {

class OfficePluginRegistrationTest : public testing::ExtensionSettingsHandleFixture {
 public:
  std::filesystem::path cacheVersion() const { return directory_.path() / "OfficeTools" / "0.2.1" / "linux-x86_64"; }
  MacOSOfficeToolsInstallation installation() const {
    return {cacheVersion() / "office-tools-0.2.1-linux-x86_64", cacheVersion() / "plugin-0.2.1-app.10"};
  }
  std::string storeSkill(std::string_view version, std::string_view name) const {
    return (home() / "plugins" / "cache" / "office-tools-local" / "office-tools" / version / "skills" / name / "SKILL.md")
        .string();
  }
  std::string skill(std::string_view version, std::string_view name, bool enabled = true) const {
    return R"({"name": "office-tools:)" + std::string(name) + R"(", "description": "", "path": ")" +
           storeSkill(version, name) + R"(", "scope": "user", "enabled": )" + (enabled ? "true" : "false") + "}";
  }
  std::string currentSkills() const {
    return skill("0.2.1-app.10", "documents") + ", " + skill("0.2.1-app.10", "spreadsheets") + ", " +
           skill("0.2.1-app.10", "presentations");
  }
  // The office plugin as the catalog lists it, in the marketplace at `root`.
  static std::string pluginOf(const std::filesystem::path& root, std::string_view version, bool installed,
                            bool enabled = true) {
    return R"({"id": "office-tools@office-tools-local", "name": "office-tools", "installed": )" +
           std::string(installed ? "true" : "false") + R"(, "enabled": )" + (enabled ? "true" : "false") +
           R"(, "installPolicy": "AVAILABLE", "authPolicy": "ON_USE", "localVersion": ")" + std::string(version) +
           R"(", "source": {"type": "local", "path": ")" + root.string() + R"("}})";
  }
  static std::string catalogOf(const std::filesystem::path& root, const std::string& plugins) {
    return R"({"marketplaces": [{"name": "office-tools-local", "path": ")" +
           (root / ".agents/plugins/marketplace.json").string() + R"(", "plugins": [)" + plugins + "]}]}";
  }
  std::string skillsAnswer(const std::string& skills) const {
    return R"({"data": [{"cwd": ")" + home().string() + R"(", "skills": [)" + skills + R"(], "errors": []}]})";
  }
  // The first listings answer `firstSkills` and `firstCatalog`; later ones the backend's defaults.
  void startWithListings(const std::string& firstSkills, const std::string& firstCatalog,
                         const std::string& laterSkills, const std::string& laterCatalog) {
    startWith(R"({"extensions": {"skills": [)" + laterSkills + R"(], "pluginAnswers": {"plugin/list": )" +
              laterCatalog + R"(, "plugin/install": {"appsNeedingAuth": [], "authPolicy": "ON_USE"}}},
        "rules": [{"on": "request", "method": "skills/list", "times": 1, "do": [{"op": "respond", "result": )" +
              skillsAnswer(firstSkills) + R"(}]},
                  {"on": "request", "method": "plugin/list", "times": 1, "do": [{"op": "respond", "result": )" +
              firstCatalog + R"(}]}]})");
  }
  OfficePluginRegistrationResult registration() {
    return runOnMain(registerOfficePlugin(installation(), handle_));
  }
  std::size_t changes() const {
    return receivedParams("marketplace/add").size() + receivedParams("marketplace/remove").size() +
           receivedParams("plugin/install").size() + receivedParams("skills/config/write").size();
  }
};

TEST_F(OfficePluginRegistrationTest, AFreshRegistrationAddsOurMarketplaceInstallsAndConfirmsTheSkills) {
  const auto root = installation().pluginRoot;
  startWithListings("", R"({"marketplaces": []})", currentSkills(), catalogOf(root, pluginOf(root, "0.2.1-app.10", false)));
  const auto registered = registration();
  ASSERT_TRUE(registered) << registered.error().detailText();
  EXPECT_EQ(receivedParams("marketplace/add"),
            std::vector{json(R"({"source": ")" + root.string() + R"(", "refName": null, "sparsePaths": null})")});
  EXPECT_EQ(receivedParams("plugin/install").size(), 1u);
  EXPECT_TRUE(receivedParams("marketplace/remove").empty());
  EXPECT_EQ(receivedParams("skills/list").size(), 2u);
}

TEST_F(OfficePluginRegistrationTest, ARegisteredPluginWithItsSkillsIsLeftAlone) {
  const auto root = installation().pluginRoot;
  const auto listed = catalogOf(root, pluginOf(root, "0.2.1-app.10", true));
  startWithListings(currentSkills(), listed, currentSkills(), listed);
  ASSERT_TRUE(registration());
  ASSERT_TRUE(registration()) << "registering again";
  EXPECT_EQ(changes(), 0u);
  EXPECT_EQ(receivedParams("skills/list").size(), 2u) << "one listing each";
  EXPECT_EQ(receivedParams("plugin/list").size(), 2u);
}

TEST_F(OfficePluginRegistrationTest, APluginTheUserDisabledAtThisVersionStaysDisabledWithoutItsSkills) {
  const auto root = installation().pluginRoot;
  const auto listed = catalogOf(root, pluginOf(root, "0.2.1-app.10", true, false));
  startWithListings("", listed, "", listed);
  ASSERT_TRUE(registration());
  EXPECT_EQ(changes(), 0u);
}

TEST_F(OfficePluginRegistrationTest, AnEarlierVersionIsReplacedAndTheUsersDisabledSkillCarriedOver) {
  const auto root = installation().pluginRoot;
  const auto previous = cacheVersion() / "plugin-0.2.1-app.9";
  // The old skill of "spreadsheets" is disabled; the runtime lists the current ones once installed.
  const auto firstSkills = skill("0.2.1-app.8", "spreadsheets", false) + ", " + skill("0.3.0", "documents") + ", " +
                           skill("0.2.1-app.9", "presentations");
  startWithListings(firstSkills, catalogOf(previous, pluginOf(previous, "0.2.1-app.9", true)), currentSkills(),
                    catalogOf(root, pluginOf(root, "0.2.1-app.10", false)));
  const auto registered = registration();
  ASSERT_TRUE(registered) << registered.error().detailText();
  std::vector<std::pair<std::string, bool>> writes;
  for (const auto& write : receivedParams("skills/config/write")) {
    writes.emplace_back(*write.findString("path"), *write.find("enabled")->ifBool());
  }
  EXPECT_EQ(writes, (std::vector<std::pair<std::string, bool>>{{storeSkill("0.2.1-app.10", "spreadsheets"), false},
                                                               {storeSkill("0.2.1-app.10", "presentations"), true}}))
      << "at the current version's place; the unknown version folder 0.3.0 is left alone";
  EXPECT_EQ(receivedParams("marketplace/remove"), std::vector{json(R"({"marketplaceName": "office-tools-local"})")});
  EXPECT_EQ(receivedParams("marketplace/add").size(), 1u);
  EXPECT_EQ(receivedParams("plugin/install").size(), 1u);
}

struct RefusedSelection {
  const char* name;
  // Of the first listing, given our plugin root's folder.
  std::function<std::string(const std::filesystem::path& versionFolder)> firstCatalog;
  const char* code;
};

class OfficePluginSelectionRefusalTest : public OfficePluginRegistrationTest,
                                         public ::testing::WithParamInterface<RefusedSelection> {};

TEST_P(OfficePluginSelectionRefusalTest, IsRefusedAndNothingChanges) {
  const auto listed = GetParam().firstCatalog(cacheVersion());
  startWithListings("", listed, "", listed);
  const auto registered = registration();
  ASSERT_FALSE(registered);
  EXPECT_EQ(foundation::caseName(registered.error().kind()), GetParam().code) << registered.error().detailText();
  EXPECT_EQ(changes(), 0u);
}

std::string previousCatalog(const std::filesystem::path& folder, std::string_view version, bool installed,
                            bool enabled, std::string_view more = "") {
  const auto previous = folder / "plugin-0.2.1-app.9";
  return OfficePluginRegistrationTest::catalogOf(previous, OfficePluginRegistrationTest::pluginOf(previous, version,
                                                                                                installed, enabled) +
                                                               std::string(more));
}

INSTANTIATE_TEST_SUITE_P(
    NotProvablyOurs, OfficePluginSelectionRefusalTest,
    ::testing::Values(
        RefusedSelection{"disabledByTheUserAtAnEarlierVersion",
                         [](const auto& folder) { return previousCatalog(folder, "0.2.1-app.9", true, false); },
                         "preparation"},
        RefusedSelection{"previousMarketplaceWithASecondPlugin",
                         [](const auto& folder) {
                           return previousCatalog(folder, "0.2.1-app.9", false, true,
                                                  R"(, {"id": "other@office-tools-local", "name": "other",
                                                  "installed": false, "enabled": true, "installPolicy": "AVAILABLE",
                                                  "authPolicy": "ON_USE", "source": {"type": "remote"}})");
                         },
                         "selectionConflict"},
        RefusedSelection{"previousMarketplacePluginAtAnotherVersion",
                         [](const auto& folder) { return previousCatalog(folder, "0.2.1-app.7", false, true); },
                         "selectionConflict"},
        RefusedSelection{"ourMarketplaceNameElsewhere",
                         [](const auto&) {
                           return OfficePluginRegistrationTest::catalogOf(
                               "/srv/someone-else",
                               OfficePluginRegistrationTest::pluginOf("/srv/someone-else", "0.2.1-app.10", false, true));
                         },
                         "selectionConflict"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(OfficePluginRegistrationTest, SkillsThatDoNotAppearAfterTheInstallAreNamed) {
  const auto root = installation().pluginRoot;
  const auto listed = catalogOf(root, pluginOf(root, "0.2.1-app.10", false));
  startWithListings("", listed, skill("0.2.1-app.10", "documents") + ", " + skill("0.2.1-app.10", "spreadsheets"),
                    listed);
  const auto registered = registration();
  ASSERT_FALSE(registered);
  ASSERT_EQ(foundation::caseName(registered.error().kind()), "registrationUnconfirmed");
  EXPECT_EQ(std::get<std::vector<std::string>>(registered.error().payload()),
            (std::vector<std::string>{"office-tools:documents", "office-tools:spreadsheets"}));
}

}  // namespace
}  // namespace wayfern
