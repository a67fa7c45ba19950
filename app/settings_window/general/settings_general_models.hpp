#pragma once
// The general page's reach into the settings presentation and launch-at-login models, which run on the
// application model's executor rather than on the GTK main context: it reads their values there and
// hands each new reading to the page on the main context, and it starts every change there as a task
// of its own that nobody awaits. What this registers on the models holds only a weak reference, and
// is removed on the models' executor once the page has gone. Made and used on the main context; made
// with `create`.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "app/home_settings/launch_at_login/launch_at_login_model.hpp"
#include "app/home_settings/settings_presentation/wayfern_settings_presentation_model.hpp"

namespace wayfern {

// What the page shows of the two models.
struct SettingsGeneralModelValues {
  WayfernTheme theme = WayfernTheme::followSystem;
  WayfernLanguagePreference languagePreference = WayfernLanguagePreference::followSystem;
  std::optional<WayfernGlobalShortcut> globalShortcut;
  WayfernLanguage effectiveLanguage = WayfernLanguage::english;
  bool isSavingTheme = false;
  bool isSavingLanguage = false;
  bool isSavingGlobalShortcut = false;
  std::optional<std::string> failureCode;
  // Without a launch-at-login model the login item is unavailable and cannot be changed.
  LaunchAtLoginStatus launchStatus = LaunchAtLoginStatus::unavailable;
  bool isUpdatingLaunchAtLogin = false;
  bool canChangeLaunchAtLogin = false;
  std::optional<std::string> launchFailureCode;
  friend bool operator==(const SettingsGeneralModelValues&, const SettingsGeneralModelValues&) = default;
};

class SettingsGeneralModels final : public std::enable_shared_from_this<SettingsGeneralModels> {
  struct ConstructionToken {};

 public:
  struct Dependencies {
    std::shared_ptr<WayfernSettingsPresentationModel> settings;  // required
    std::shared_ptr<LaunchAtLoginModel> launchAtLogin;            // none where not composed
    boost::asio::any_io_executor executor;                        // where both models run
  };
  using ValuesObserver = std::function<void(const SettingsGeneralModelValues&)>;

  // `onValues` runs on the main context with the first reading and then with every different one.
  static std::shared_ptr<SettingsGeneralModels> create(Dependencies dependencies, ValuesObserver onValues);
  SettingsGeneralModels(ConstructionToken, Dependencies dependencies, ValuesObserver onValues);
  ~SettingsGeneralModels();
  SettingsGeneralModels(const SettingsGeneralModels&) = delete;
  SettingsGeneralModels& operator=(const SettingsGeneralModels&) = delete;

  // The latest reading; none before the first arrived.
  const std::optional<SettingsGeneralModelValues>& values() const { return values_; }

  void selectTheme(WayfernTheme theme);
  void selectLanguagePreference(WayfernLanguagePreference preference);
  void selectGlobalShortcut(WayfernGlobalShortcut shortcut);
  void setLaunchAtLogin(bool enabled);
  // Reads the login item's status again: the autostart entry may have changed while the page was away.
  void refreshLaunchAtLogin();

 private:
  // The tokens of this page's observers on the two models; touched on the models' executor only.
  struct ObserverTokens {
    std::optional<std::uint64_t> settings;
    std::optional<std::uint64_t> launchAtLogin;
  };

  // On the models' executor.
  static void follow(std::weak_ptr<SettingsGeneralModels> page, Dependencies dependencies,
                     const std::shared_ptr<ObserverTokens>& tokens);
  static void stopFollowing(const Dependencies& dependencies, const ObserverTokens& tokens);
  static SettingsGeneralModelValues read(const Dependencies& dependencies);
  void receive(const SettingsGeneralModelValues& values);

  const Dependencies dependencies_;
  const ValuesObserver onValues_;
  const std::shared_ptr<ObserverTokens> tokens_ = std::make_shared<ObserverTokens>();
  std::optional<SettingsGeneralModelValues> values_;
};

}  // namespace wayfern
