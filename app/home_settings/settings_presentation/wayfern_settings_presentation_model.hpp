#pragma once
// WayfernSettingsPresentationModel: the observable main-thread model of the theme, the interface
// language preference (with the effective language that follows from it) and the global shortcut.
// It shows only what the settings handle has published, so the settings window always shows stored
// values; it asks the handle to change them, applies the theme to the application's appearance and
// hands the effective language to its language observers. Every operation runs on the main executor.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shared_values/wayfern_global_shortcut.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "app/shared_values/wayfern_theme.hpp"
#include "foundation/concurrency/observer_stream.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "app/home_settings/settings_presentation/system_locale.hpp"
#include "app/home_settings/settings_presentation/wayfern_appearance_applying.hpp"
#include "foundation/concurrency/observer_list.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// The observable fields; observers hear of a field only when its value really changed.
FOUNDATION_NAMED_ENUM(WayfernSettingsPresentationField, theme, languagePreference, globalShortcut, effectiveLanguage,
                      isSavingTheme, isSavingLanguage, isSavingGlobalShortcut, failureCode, failureMessage);

// The effective language first, then every change of it.
using WayfernLanguageStream = foundation::ObserverStream<WayfernLanguage>;

class WayfernSettingsPresentationModel final : public std::enable_shared_from_this<WayfernSettingsPresentationModel> {
  struct ConstructionToken {};

 public:
  using ChangeObserver = std::function<void(WayfernSettingsPresentationField)>;

  // The failure code shown while the settings service is not composed.
  static constexpr std::string_view kCompositionUnavailableCode = "settingsCompositionUnavailable";
  static constexpr std::string_view kCompositionUnavailableMessage =
      "The settings folder cannot be located: neither XDG_DATA_HOME nor HOME names an absolute folder. Set one of "
      "them and start again.";

  static std::shared_ptr<WayfernSettingsPresentationModel> create(boost::asio::any_io_executor mainExecutor,
                                                                  WayfernSettingsAccess access,
                                                                  std::shared_ptr<WayfernAppearanceApplying> appearance,
                                                                  std::shared_ptr<SystemLocale> locale,
                                                                  std::filesystem::path homeDirectory = {});
  WayfernSettingsPresentationModel(ConstructionToken, boost::asio::any_io_executor mainExecutor,
                                   WayfernSettingsAccess access, std::shared_ptr<WayfernAppearanceApplying> appearance,
                                   std::shared_ptr<SystemLocale> locale, std::filesystem::path homeDirectory);

  // Starts following the handle's states and the system's locale; later calls do nothing. Without a
  // settings service it only shows "settingsCompositionUnavailable".
  void start();

  // Each asks the handle to store a different value and never fails: the outcome shows in the saving
  // flag, `failureCode` and, on success, the published value. A selection made while the same setting
  // is being saved is dropped.
  boost::asio::awaitable<void> selectTheme(WayfernTheme theme);
  boost::asio::awaitable<void> selectLanguagePreference(WayfernLanguagePreference preference);
  boost::asio::awaitable<void> selectGlobalShortcut(WayfernGlobalShortcut shortcut);

  // A stream of the effective language (addLanguageObserver): the current one first, then each change.
  std::unique_ptr<WayfernLanguageStream> languageUpdates();
  // The token removes the observer; one removed is not called again.
  std::uint64_t addChangeObserver(ChangeObserver observer) { return changeObservers_.add(std::move(observer)); }
  void removeChangeObserver(std::uint64_t token) { changeObservers_.remove(token); }
  // For tests: how many change observers are registered.
  std::size_t changeObserverCount() const { return changeObservers_.size(); }

  WayfernTheme theme() const { return presented_.theme; }
  WayfernLanguagePreference languagePreference() const { return presented_.languagePreference; }
  // Absent until the first settings state.
  std::optional<WayfernGlobalShortcut> globalShortcut() const { return presented_.globalShortcut; }
  WayfernLanguage effectiveLanguage() const { return effectiveLanguage_; }
  bool isSavingTheme() const { return presented_.isSavingTheme; }
  bool isSavingLanguage() const { return presented_.isSavingLanguage; }
  bool isSavingGlobalShortcut() const { return presented_.isSavingGlobalShortcut; }
  const std::optional<std::string>& failureCode() const { return presented_.failureCode; }
  // What the person is told with the failure code: what is wrong, where (paths below the home directory
  // given at creation shown from "~") and what to do.
  const std::optional<std::string>& failureMessage() const { return presented_.failureMessage; }

 private:
  using HandleUpdate = std::function<boost::asio::awaitable<SettingsStoreResult>(WayfernSettingsHandle&)>;
  // A record: the stored choices and the saving progress the settings pages show.
  struct Presented {
    WayfernTheme theme = WayfernTheme::followSystem;
    WayfernLanguagePreference languagePreference = WayfernLanguagePreference::followSystem;
    std::optional<WayfernGlobalShortcut> globalShortcut;
    bool isSavingTheme = false;
    bool isSavingLanguage = false;
    bool isSavingGlobalShortcut = false;
    std::optional<std::string> failureCode;
    std::optional<std::string> failureMessage;
  };

  static boost::asio::awaitable<void> observeSettings(std::weak_ptr<WayfernSettingsPresentationModel> model,
                                                      std::shared_ptr<WayfernSettingsHandle> handle);
  boost::asio::awaitable<void> select(bool isShown, bool Presented::*saving,
                                      WayfernSettingsPresentationField savingField, HandleUpdate update);
  void apply(const WayfernSettingsState& state);
  void showValues(const WayfernSettingsValues& values);
  void refreshEffectiveLanguage();
  void showFailure(const SettingsStoreFailure& failure);
  void showCompositionUnavailable();
  void clearFailure();
  template <typename T>
  void assign(WayfernSettingsPresentationField field, T& member, T value);

  const boost::asio::any_io_executor mainExecutor_;
  const WayfernSettingsAccess access_;
  const std::shared_ptr<WayfernAppearanceApplying> appearance_;
  const std::shared_ptr<SystemLocale> locale_;
  const std::filesystem::path homeDirectory_;

  Presented presented_;
  WayfernLanguage effectiveLanguage_;

  bool started_ = false;
  std::optional<foundation::OwnedTask<void>> observationTask_;
  std::map<foundation::Uuid, std::shared_ptr<WayfernLanguageStream::Sink>> languageObservers_;
  foundation::ObserverListOf<WayfernSettingsPresentationField> changeObservers_;
};

}  // namespace wayfern
