#include "app/conversation/settings_notice/settings_notice_banner.hpp"

namespace wayfern {

std::optional<SettingsNoticeBanner> settingsNoticeBanner(const WayfernSettingsPresentationModel& presentation) {
  // The message alone decides: it is set after the code and cleared after it, so the banner never
  // shows a code without its sentence.
  const auto& message = presentation.failureMessage();
  if (!message) return std::nullopt;
  return SettingsNoticeBanner{*message};
}

void followSettingsNotice(const std::shared_ptr<WayfernSettingsPresentationModel>& presentation,
                          std::function<void(std::optional<SettingsNoticeBanner>)> deliver) {
  deliver(settingsNoticeBanner(*presentation));
  // Weakly held: the presentation keeps its observers, which must not keep it.
  presentation->addChangeObserver([weakPresentation = std::weak_ptr(presentation),
                                   deliver = std::move(deliver)](WayfernSettingsPresentationField field) {
    const auto current = weakPresentation.lock();
    if (current && field == WayfernSettingsPresentationField::failureMessage) deliver(settingsNoticeBanner(*current));
  });
}

}  // namespace wayfern
