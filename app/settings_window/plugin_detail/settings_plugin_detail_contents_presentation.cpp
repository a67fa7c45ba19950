#include "app/settings_window/plugin_detail/settings_plugin_detail_contents_presentation.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "app/settings_window/style/settings_string_table.hpp"
#include "app/shared_values/conversation_external_url.hpp"

namespace wayfern {

namespace {

std::string withReference(std::string text, const std::optional<std::string>& reference) {
  if (reference) text += " @ " + *reference;
  return text;
}

}  // namespace

std::string settingsPluginJoinedNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const auto& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

std::string settingsPluginURLWithoutCredentials(const std::string& url) {
  const auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed || !parsed->has_userinfo()) return url;
  boost::urls::url stripped(*parsed);
  stripped.remove_userinfo();
  return std::string(stripped.buffer());
}

std::string settingsPluginSourceText(const AgentPluginSource& source, WayfernLanguage language) {
  struct Text {
    WayfernLanguage language;
    std::string operator()(const AgentPluginSource::Local& local) const { return local.path; }
    std::string operator()(const AgentPluginSource::Git& git) const {
      return withReference(settingsPluginURLWithoutCredentials(git.url), git.refName);
    }
    std::string operator()(const AgentPluginSource::Npm& npm) const { return withReference(npm.package, npm.version); }
    std::string operator()(const AgentPluginSource::Remote&) const {
      return settingsText(kSettingsExtensionsPluginsRemoteCatalog, language);
    }
    std::string operator()(const AgentPluginSource::Unknown& unknown) const { return unknown.type; }
  };
  return std::visit(Text{language}, source.value);
}

std::optional<std::string> settingsPluginValidatedLinkURL(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto checked = validateConversationExternalURL({{ConversationExternalURLSource::Markdown{}}, *text});
  if (!checked) return std::nullopt;
  return std::move(*checked);
}

SettingsPluginDetailContentsPresentation SettingsPluginDetailContentsPresentation::make(
    const AgentPluginDetail& detail, WayfernLanguage language) {
  const AgentPluginSummary& summary = detail.summary;
  SettingsPluginDetailContentsPresentation contents;
  contents.description = summary.longDescription ? summary.longDescription : summary.shortDescription;

  auto& rows = contents.rows;
  rows.push_back({kSettingsExtensionsPluginsMarketplace, summary.marketplaceName});
  if (summary.developerName) rows.push_back({kSettingsExtensionsPluginsDeveloper, *summary.developerName});
  if (summary.category) rows.push_back({kSettingsExtensionsPluginsCategory, *summary.category});
  if (const auto& version = summary.localVersion ? summary.localVersion : summary.version) {
    rows.push_back({kSettingsExtensionsPluginsVersion, *version});
  }
  rows.push_back({kSettingsExtensionsPluginsSource, settingsPluginSourceText(summary.source, language)});
  const std::pair<SettingsText, const std::optional<std::string>*> links[] = {
      {kSettingsExtensionsPluginsWebsite, &summary.websiteURL},
      {kSettingsExtensionsPluginsPrivacyPolicy, &summary.privacyPolicyURL},
      {kSettingsExtensionsPluginsTermsOfService, &summary.termsOfServiceURL},
  };
  for (const auto& [label, text] : links) {
    if (auto url = settingsPluginValidatedLinkURL(*text)) rows.push_back({label, std::move(*url), true});
  }

  const std::pair<SettingsText, std::vector<std::string>> lists[] = {
      {kSettingsExtensionsPluginsSkills, detail.skillNames},
      {kSettingsExtensionsPluginsMcp, detail.mcpServerNames},
      {kSettingsExtensionsPluginsApps, detail.appNames()},
      {kSettingsExtensionsPluginsHooks, detail.hookNames},
  };
  for (const auto& [title, names] : lists) {
    if (!names.empty()) contents.includes.push_back({title, settingsPluginJoinedNames(names)});
  }
  if (!summary.capabilities.empty()) {
    contents.capabilities =
        SettingsPluginNameList{kSettingsExtensionsPluginsCapabilities, settingsPluginJoinedNames(summary.capabilities)};
  }
  return contents;
}

}  // namespace wayfern
