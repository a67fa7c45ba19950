#include "app/settings_window/general/settings_general_models.hpp"

#include <boost/asio/post.hpp>

#include "foundation/concurrency/spawned_task.hpp"
#include "platform/main_loop/main_context.hpp"

namespace wayfern {

std::shared_ptr<SettingsGeneralModels> SettingsGeneralModels::create(Dependencies dependencies, ValuesObserver onValues) {
  auto models = std::make_shared<SettingsGeneralModels>(ConstructionToken{}, dependencies, std::move(onValues));
  boost::asio::post(dependencies.executor, [page = std::weak_ptr(models), dependencies, tokens = models->tokens_] {
    follow(page, dependencies, tokens);
  });
  return models;
}

SettingsGeneralModels::SettingsGeneralModels(ConstructionToken, Dependencies dependencies, ValuesObserver onValues)
    : dependencies_(std::move(dependencies)), onValues_(std::move(onValues)) {}

SettingsGeneralModels::~SettingsGeneralModels() {
  // Runs after the registration posted at creation, so the tokens are there to remove.
  boost::asio::post(dependencies_.executor,
                    [dependencies = dependencies_, tokens = tokens_] { stopFollowing(dependencies, *tokens); });
}

void SettingsGeneralModels::stopFollowing(const Dependencies& dependencies, const ObserverTokens& tokens) {
  if (tokens.settings) dependencies.settings->removeChangeObserver(*tokens.settings);
  if (tokens.launchAtLogin) dependencies.launchAtLogin->removeChangeObserver(*tokens.launchAtLogin);
}

void SettingsGeneralModels::follow(std::weak_ptr<SettingsGeneralModels> page, Dependencies dependencies,
                                   const std::shared_ptr<ObserverTokens>& tokens) {
  // The page is never locked here: it lives and ends on the main context.
  const auto push = [page, settings = std::weak_ptr(dependencies.settings),
                     launch = std::weak_ptr(dependencies.launchAtLogin), executor = dependencies.executor] {
    const auto settingsModel = settings.lock();
    if (!settingsModel || page.expired()) return;
    const auto values = read({settingsModel, launch.lock(), executor});
    platform::runOnMainContext([page, values] {
      if (const auto alive = page.lock()) alive->receive(values);
    });
  };
  push();
  // A page gone before this ran registers nothing.
  if (page.expired()) return;
  tokens->settings = dependencies.settings->addChangeObserver([push](WayfernSettingsPresentationField) { push(); });
  if (dependencies.launchAtLogin) {
    tokens->launchAtLogin = dependencies.launchAtLogin->addChangeObserver([push](LaunchAtLoginField) { push(); });
  }
}

SettingsGeneralModelValues SettingsGeneralModels::read(const Dependencies& dependencies) {
  const auto& settings = *dependencies.settings;
  SettingsGeneralModelValues values;
  values.theme = settings.theme();
  values.languagePreference = settings.languagePreference();
  values.globalShortcut = settings.globalShortcut();
  values.effectiveLanguage = settings.effectiveLanguage();
  values.isSavingTheme = settings.isSavingTheme();
  values.isSavingLanguage = settings.isSavingLanguage();
  values.isSavingGlobalShortcut = settings.isSavingGlobalShortcut();
  values.failureCode = settings.failureCode();
  if (const auto& launch = dependencies.launchAtLogin) {
    values.launchStatus = launch->status();
    values.isUpdatingLaunchAtLogin = launch->isUpdating();
    values.canChangeLaunchAtLogin = true;
    values.launchFailureCode = launch->failureCode();
  }
  return values;
}

void SettingsGeneralModels::receive(const SettingsGeneralModelValues& values) {
  if (values_ == values) return;
  values_ = values;
  onValues_(values);
}

void SettingsGeneralModels::selectTheme(WayfernTheme theme) {
  foundation::spawnTask(
      dependencies_.executor, [settings = dependencies_.settings, theme] { return settings->selectTheme(theme); },
      "settings theme selection");
}

void SettingsGeneralModels::selectLanguagePreference(WayfernLanguagePreference preference) {
  foundation::spawnTask(
      dependencies_.executor,
      [settings = dependencies_.settings, preference] { return settings->selectLanguagePreference(preference); },
      "settings language selection");
}

void SettingsGeneralModels::selectGlobalShortcut(WayfernGlobalShortcut shortcut) {
  foundation::spawnTask(
      dependencies_.executor,
      [settings = dependencies_.settings, shortcut] { return settings->selectGlobalShortcut(shortcut); },
      "settings shortcut selection");
}

void SettingsGeneralModels::setLaunchAtLogin(bool enabled) {
  if (!dependencies_.launchAtLogin) return;
  foundation::spawnTask(
      dependencies_.executor,
      [launch = dependencies_.launchAtLogin, enabled] { return launch->setEnabled(enabled); },
      "settings launch at login change");
}

void SettingsGeneralModels::refreshLaunchAtLogin() {
  if (!dependencies_.launchAtLogin) return;
  foundation::spawnTask(
      dependencies_.executor, [launch = dependencies_.launchAtLogin] { return launch->refreshStatus(); },
      "settings launch at login status");
}

}  // namespace wayfern
