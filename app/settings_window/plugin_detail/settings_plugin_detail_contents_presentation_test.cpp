// What the detail contents show: description, information rows with their checked links, source
// texts without credentials, and the includes and capability lists.
#include "app/settings_window/plugin_detail/settings_plugin_detail_contents_presentation.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Contents = SettingsPluginDetailContentsPresentation;

AgentPluginDetail detail() {
  AgentPluginDetail made;
  made.summary.pluginID = "notes@local";
  made.summary.name = "notes";
  made.summary.marketplaceName = "local";
  made.summary.source.value = AgentPluginSource::Local{"/srv/plugins/notes"};
  return made;
}

std::vector<std::string> labels(const Contents& contents) {
  std::vector<std::string> keys;
  for (const auto& row : contents.rows) keys.emplace_back(row.label.key);
  return keys;
}

TEST(SettingsPluginDetailContentsPresentationTest, SourceTextsShowReferencesButNeverCredentialsOrTheSha) {
  struct Case {
    AgentPluginSource source;
    std::string text;
  };
  const Case cases[] = {
      {{AgentPluginSource::Local{"/srv/plugins/notes"}}, "/srv/plugins/notes"},
      {{AgentPluginSource::Git{"https://example.com/notes.git", std::nullopt, "abc123"}},
       "https://example.com/notes.git"},
      {{AgentPluginSource::Git{"https://example.com/notes.git", "main", "abc123"}},
       "https://example.com/notes.git @ main"},
      {{AgentPluginSource::Git{"https://ada:ghp_secret@example.com/notes.git", "v2", std::nullopt}},
       "https://example.com/notes.git @ v2"},
      {{AgentPluginSource::Git{"https://token@example.com/notes.git", std::nullopt, std::nullopt}},
       "https://example.com/notes.git"},
      {{AgentPluginSource::Git{"git@example.com:team/notes.git", std::nullopt, std::nullopt}},
       "git@example.com:team/notes.git"},
      {{AgentPluginSource::Npm{"@team/notes", std::nullopt}}, "@team/notes"},
      {{AgentPluginSource::Npm{"@team/notes", "1.2.0"}}, "@team/notes @ 1.2.0"},
      {{AgentPluginSource::Remote{}}, "Remote catalog"},
      {{AgentPluginSource::Unknown{"svn"}}, "svn"},
  };
  for (const auto& c : cases) EXPECT_EQ(settingsPluginSourceText(c.source), c.text) << c.text;
  EXPECT_EQ(settingsPluginSourceText({AgentPluginSource::Remote{}}, WayfernLanguage::hebrew), "קטלוג מרוחק");
}

TEST(SettingsPluginDetailContentsPresentationTest, OnlyHttpsLinksWithAHostAndNoCredentialsAreShown) {
  struct Case {
    std::optional<std::string> text;
    std::optional<std::string> link;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"https://example.com/notes", "https://example.com/notes"},
      {"HTTPS://example.com/notes", "HTTPS://example.com/notes"},
      {"http://example.com/notes", std::nullopt},
      {"/notes", std::nullopt},
      {"https:///notes", std::nullopt},
      {"mailto:ada@example.com", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"https://ada:secret@example.com/", std::nullopt},
      {"not a url at all", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settingsPluginValidatedLinkURL(c.text), c.link) << c.text.value_or("(none)");
  }
}

TEST(SettingsPluginDetailContentsPresentationTest, RowsAppearInOrderOnlyForWhatThePluginNames) {
  auto minimal = detail();
  EXPECT_EQ(labels(Contents::make(minimal)), (std::vector<std::string>{"settings.extensions.plugins.marketplace",
                                                                       "settings.extensions.plugins.source"}));

  auto full = detail();
  full.summary.developerName = "";
  full.summary.category = "Productivity";
  full.summary.version = "1.0";
  full.summary.localVersion = "1.1";
  full.summary.websiteURL = "https://example.com";
  full.summary.privacyPolicyURL = "http://example.com/privacy";
  full.summary.termsOfServiceURL = "https://example.com/terms";
  const auto contents = Contents::make(full);
  EXPECT_EQ(labels(contents), (std::vector<std::string>{
                                  "settings.extensions.plugins.marketplace", "settings.extensions.plugins.developer",
                                  "settings.extensions.plugins.category", "settings.extensions.plugins.version",
                                  "settings.extensions.plugins.source", "settings.extensions.plugins.website",
                                  "settings.extensions.plugins.termsOfService"}));
  EXPECT_EQ(contents.rows[3].value, "1.1");
  EXPECT_FALSE(contents.rows[4].isLink);
  EXPECT_TRUE(contents.rows[5].isLink);
  EXPECT_EQ(contents.rows[6].value, "https://example.com/terms");

  full.summary.localVersion.reset();
  EXPECT_EQ(Contents::make(full).rows[3].value, "1.0");
}

TEST(SettingsPluginDetailContentsPresentationTest, TheDescriptionIsTheLongOneElseTheShortOne) {
  auto plugin = detail();
  EXPECT_FALSE(Contents::make(plugin).description);
  plugin.summary.shortDescription = "short";
  EXPECT_EQ(Contents::make(plugin).description, "short");
  plugin.summary.longDescription = "long";
  EXPECT_EQ(Contents::make(plugin).description, "long");
}

TEST(SettingsPluginDetailContentsPresentationTest, IncludesListOnlyWhatIsThereAndCapabilitiesOnlyWhenAny) {
  auto plugin = detail();
  auto contents = Contents::make(plugin);
  EXPECT_TRUE(contents.includes.empty());
  EXPECT_FALSE(contents.capabilities);

  plugin.skillNames = {"summarise", "outline"};
  plugin.apps = {{"drive", "Drive", std::nullopt}, {"mail", "Mail", "https://example.com/mail"}};
  plugin.hookNames = {"on-save"};
  plugin.summary.capabilities = {"Read", "Write"};
  contents = Contents::make(plugin);
  EXPECT_EQ(contents.includes,
            (std::vector<SettingsPluginNameList>{{kSettingsExtensionsPluginsSkills, "summarise, outline"},
                                                 {kSettingsExtensionsPluginsApps, "Drive, Mail"},
                                                 {kSettingsExtensionsPluginsHooks, "on-save"}}));
  EXPECT_EQ(contents.capabilities, (SettingsPluginNameList{kSettingsExtensionsPluginsCapabilities, "Read, Write"}));
}

}  // namespace
}  // namespace wayfern
