#include "app/home_settings/settings_presentation/wayfern_settings_presentation_model.hpp"

#include <boost/asio/post.hpp>

#include <utility>

#include "app/home_settings/settings_handle/settings_store_failure_message.hpp"

namespace wayfern {

namespace asio = boost::asio;
using Field = WayfernSettingsPresentationField;

std::shared_ptr<WayfernSettingsPresentationModel> WayfernSettingsPresentationModel::create(
    asio::any_io_executor mainExecutor, WayfernSettingsAccess access, std::shared_ptr<WayfernAppearanceApplying> appearance,
    std::shared_ptr<SystemLocale> locale, std::filesystem::path homeDirectory) {
  return std::make_shared<WayfernSettingsPresentationModel>(ConstructionToken{}, std::move(mainExecutor),
                                                            std::move(access), std::move(appearance), std::move(locale),
                                                            std::move(homeDirectory));
}

WayfernSettingsPresentationModel::WayfernSettingsPresentationModel(ConstructionToken, asio::any_io_executor mainExecutor,
                                                                   WayfernSettingsAccess access,
                                                                   std::shared_ptr<WayfernAppearanceApplying> appearance,
                                                                   std::shared_ptr<SystemLocale> locale,
                                                                   std::filesystem::path homeDirectory)
    : mainExecutor_(std::move(mainExecutor)),
      access_(std::move(access)),
      appearance_(std::move(appearance)),
      locale_(std::move(locale)),
      homeDirectory_(std::move(homeDirectory)),
      effectiveLanguage_(
          effectiveInterfaceLanguage(WayfernLanguagePreference::followSystem, locale_->preferredLanguageIdentifiers())) {}

void WayfernSettingsPresentationModel::start() {
  if (started_) return;
  started_ = true;
  const auto& handle = access_.handle();
  if (!handle) {
    showCompositionUnavailable();
    return;
  }
  observationTask_.emplace(mainExecutor_, observeSettings(weak_from_this(), handle));
  locale_->observeChanges([model = weak_from_this(), executor = mainExecutor_] {
    asio::post(executor, [model] {
      if (auto alive = model.lock()) alive->refreshEffectiveLanguage();
    });
  });
}

asio::awaitable<void> WayfernSettingsPresentationModel::selectTheme(WayfernTheme theme) {
  return select(theme == presented_.theme, &Presented::isSavingTheme, Field::isSavingTheme,
                [theme](WayfernSettingsHandle& handle) { return handle.setTheme(theme); });
}

asio::awaitable<void> WayfernSettingsPresentationModel::selectLanguagePreference(WayfernLanguagePreference preference) {
  return select(preference == presented_.languagePreference, &Presented::isSavingLanguage,
                Field::isSavingLanguage,
                [preference](WayfernSettingsHandle& handle) { return handle.setLanguagePreference(preference); });
}

asio::awaitable<void> WayfernSettingsPresentationModel::selectGlobalShortcut(WayfernGlobalShortcut shortcut) {
  return select(presented_.globalShortcut == shortcut, &Presented::isSavingGlobalShortcut,
                Field::isSavingGlobalShortcut,
                [shortcut](WayfernSettingsHandle& handle) { return handle.setGlobalShortcut(shortcut); });
}

std::unique_ptr<WayfernLanguageStream> WayfernSettingsPresentationModel::languageUpdates() {
  auto sink = WayfernLanguageStream::makeSink();
  const foundation::Uuid observerID = foundation::Uuid::random();
  sink->yield(effectiveLanguage_);
  languageObservers_.insert_or_assign(observerID, sink);
  auto removeObserver = [model = weak_from_this(), executor = mainExecutor_, observerID] {
    asio::post(executor, [model, observerID] {
      if (auto alive = model.lock()) alive->languageObservers_.erase(observerID);
    });
  };
  return std::make_unique<WayfernLanguageStream>(std::move(sink), std::move(removeObserver));
}

asio::awaitable<void> WayfernSettingsPresentationModel::observeSettings(
    std::weak_ptr<WayfernSettingsPresentationModel> model, std::shared_ptr<WayfernSettingsHandle> handle) {
  // Loads first when the handle is still idle; the stream then starts with the loaded state.
  const auto states = co_await handle->stateUpdates();
  while (const auto state = co_await states->next()) {
    const auto alive = model.lock();
    if (!alive) co_return;
    alive->apply(*state);
  }
}

asio::awaitable<void> WayfernSettingsPresentationModel::select(bool isShown,
                                                               bool Presented::*saving,
                                                               Field savingField, HandleUpdate update) {
  if (isShown || presented_.*saving) co_return;
  const auto& handle = access_.handle();
  if (!handle) {
    showCompositionUnavailable();
    co_return;
  }
  const auto self = shared_from_this();  // the model outlives its own saves
  assign(savingField, presented_.*saving, true);
  clearFailure();
  // The handle publishes the outcome; the fields change only through that state.
  const auto saved = co_await update(*handle);
  if (!saved) showFailure(saved.error());
  assign(savingField, presented_.*saving, false);
}

void WayfernSettingsPresentationModel::apply(const WayfernSettingsState& state) {
  switch (state.kind()) {
    case WayfernSettingsState::Case::ready:
      showValues(state.baseSnapshot()->values);
      clearFailure();
      return;
    case WayfernSettingsState::Case::failed:
      if (const WayfernSettingsSnapshot* active = state.baseSnapshot()) showValues(active->values);
      showFailure(*state.failure());
      return;
    case WayfernSettingsState::Case::idle:
      return;
  }
}

void WayfernSettingsPresentationModel::showValues(const WayfernSettingsValues& values) {
  assign(Field::theme, presented_.theme, values.theme);
  assign(Field::languagePreference, presented_.languagePreference, values.languagePreference);
  assign(Field::globalShortcut, presented_.globalShortcut, std::optional(values.globalShortcut));
  refreshEffectiveLanguage();
  appearance_->applyTheme(presented_.theme);
}

void WayfernSettingsPresentationModel::refreshEffectiveLanguage() {
  // An explicit choice never consults the system's languages.
  WayfernLanguage candidate = WayfernLanguage::english;
  if (const auto chosen = explicitLanguage(presented_.languagePreference)) {
    candidate = *chosen;
  } else {
    candidate = effectiveInterfaceLanguage(presented_.languagePreference, locale_->preferredLanguageIdentifiers());
  }
  if (candidate == effectiveLanguage_) return;
  assign(Field::effectiveLanguage, effectiveLanguage_, candidate);
  for (const auto& [observerID, sink] : languageObservers_) sink->yield(candidate);
}

void WayfernSettingsPresentationModel::showFailure(const SettingsStoreFailure& failure) {
  assign(Field::failureCode, presented_.failureCode, std::optional<std::string>(failure.code()));
  assign(Field::failureMessage, presented_.failureMessage,
         std::optional(settingsFailureMessage(failure, homeDirectory_)));
}

void WayfernSettingsPresentationModel::showCompositionUnavailable() {
  assign(Field::failureCode, presented_.failureCode, std::optional<std::string>(kCompositionUnavailableCode));
  assign(Field::failureMessage, presented_.failureMessage, std::optional<std::string>(kCompositionUnavailableMessage));
}

void WayfernSettingsPresentationModel::clearFailure() {
  assign(Field::failureCode, presented_.failureCode, std::optional<std::string>());
  assign(Field::failureMessage, presented_.failureMessage, std::optional<std::string>());
}

template <typename T>
void WayfernSettingsPresentationModel::assign(Field field, T& member, T value) {
  if (member == value) return;
  member = std::move(value);
  changeObservers_.notify(field);
}

}  // namespace wayfern
