#include "app/shell/settings_pages/settings_general_page_composition.hpp"

#include <memory>
#include <mutex>
#include <optional>

#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "app/home_settings/system_services/settings_clipboard_writer_adapter.hpp"
#include "app/settings_window/general/settings_general_view.hpp"
#include "app/settings_window/general/settings_login_items.hpp"
#include "app/settings_window/general/settings_mail_share.hpp"
#include "app/shell/composition/application_composition.hpp"
#include "platform/application_locations.hpp"
#include "platform/information_dictionary.hpp"
#include "platform/main_loop/main_context.hpp"
#include "platform/system_log.hpp"

namespace wayfern {

namespace {

// The package's version, read from its information dictionary on the first opening of the page.
std::optional<SettingsBundleVersion>& generalPageVersion() {
  static std::optional<SettingsBundleVersion> version;  // main thread
  return version;
}

SettingsBundleVersion readGeneralPageVersion() {
  const auto package = platform::mainPackage();
  if (!package) return {};
  const auto bundle = platform::InformationDictionary::ofPackage(*package);
  return bundle ? SettingsBundleVersion::of(*bundle) : SettingsBundleVersion{};
}

void showGeneralPageVersion(const std::shared_ptr<SettingsGeneralView>& view, foundation::BlockingExecutor& blocking) {
  if (const auto& known = generalPageVersion()) {
    view->setVersion(*known);
    return;
  }
  blocking.post([page = std::weak_ptr(view)] {
    const auto version = readGeneralPageVersion();
    platform::runOnMainContext([page, version] {
      generalPageVersion() = version;
      if (const auto shown = page.lock()) shown->setVersion(version);
    });
  });
}

}  // namespace

SettingsPageContent makeSettingsGeneralPageContent(const SettingsPageContext& context) {
  const auto& model = context.composition->appModel();
  const auto configHome = platform::ApplicationLocations().configHome();
  auto view = std::make_shared<SettingsGeneralView>(
      SettingsGeneralView::Dependencies{
          .settings = model->settingsPresentation(),
          .launchAtLogin = model->launchAtLogin(),
          .modelExecutor = model->strand(),
          .permissions = context.permissions,
          .globalShortcut = context.globalShortcut,
          .navigation = context.navigation,
          .clipboardWriter = std::make_shared<SettingsClipboardWriterAdapter>(),
          .share = settingsMailShareAction(),
          .openLoginItems =
              [autostart = configHome ? std::optional(*configHome / "autostart") : std::nullopt] {
                if (autostart) {
                  openSettingsLoginItems(*autostart);
                } else {
                  platform::SystemLog::process().write(
                      "Corvane Talvo settings: the login items cannot be opened: neither XDG_CONFIG_HOME nor HOME names "
                      "an absolute folder");
                }
              },
          // Without the feedback client the button shows disabled. The window takes the application's
          // language, which the page's is.
          .presentBugReport = context.presentBugReport ? std::function<void(WayfernLanguage)>(
                                                             [present = context.presentBugReport](WayfernLanguage) {
                                                               present(std::nullopt);
                                                             })
                                                       : nullptr,
          .logInteraction =
              [](CorvaneTalvoTelemetryInteraction interaction, TelemetryTextParameters parameters) {
                logTelemetryInteraction(interaction, Surface::settings, std::move(parameters));
              },
          .logEvent = [](std::string_view name, TelemetryParameters parameters) {
            logTelemetryEvent(name, std::move(parameters));
          }},
      context.language());
  showGeneralPageVersion(view, context.composition->blocking());
  return {view->widget(), view};
}

}  // namespace wayfern
