#pragma once
// SettingsCorvaneZurireviBrowserIntegrationView: the browser integration section drawn as a spacious
// settings card: the header (title and explanation, a busy indicator, the diagnostics toggle, the refresh
// button), the phase notice, the quick registration of Chrome stable, and while toggled the diagnostics
// area (store help with Install and Update, the detail rows, the Chrome stable block). It draws the
// section's `content()` anew on every change, refreshes the handle each time it is mapped and cancels a
// store opening when it is unmapped. Main thread.
#include <cstdint>
#include <memory>

#include "app/settings_window/browser_integration/settings_browser_integration_section.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsCorvaneZurireviBrowserIntegrationView {
 public:
  SettingsCorvaneZurireviBrowserIntegrationView(std::shared_ptr<SettingsBrowserIntegrationSection> section,
                                                WayfernLanguage language);
  ~SettingsCorvaneZurireviBrowserIntegrationView();
  SettingsCorvaneZurireviBrowserIntegrationView(const SettingsCorvaneZurireviBrowserIntegrationView&) = delete;
  SettingsCorvaneZurireviBrowserIntegrationView& operator=(const SettingsCorvaneZurireviBrowserIntegrationView&) =
      delete;

  // The card, owned by whatever it is put into.
  GtkWidget* widget() const { return card_; }
  const std::shared_ptr<SettingsBrowserIntegrationSection>& section() const { return section_; }

  // For tests: the controls as drawn now (none when not shown).
  GtkWidget* diagnosticsToggle() const { return diagnosticsToggle_; }
  GtkWidget* refreshButton() const { return refreshButton_; }
  GtkWidget* progress() const { return progress_; }
  GtkWidget* quickRegisterButton() const { return quickRegisterButton_; }
  GtkWidget* installButton() const { return installButton_; }
  GtkWidget* updateButton() const { return updateButton_; }

 private:
  void render();
  GtkWidget* header(const SettingsBrowserIntegrationContent& content);
  GtkWidget* diagnosticsArea(const SettingsBrowserDiagnostics& diagnostics);
  GtkWidget* registrationButton(const SettingsBrowserRegistrationControl& control);

  const std::shared_ptr<SettingsBrowserIntegrationSection> section_;
  const WayfernLanguage language_;
  GtkWidget* card_ = nullptr;
  GtkWidget* rows_ = nullptr;
  std::uint64_t observation_ = 0;
  std::shared_ptr<void> shownTask_;
  bool widgetsDestroyed_ = false;

  GtkWidget* diagnosticsToggle_ = nullptr;
  GtkWidget* refreshButton_ = nullptr;
  GtkWidget* progress_ = nullptr;
  GtkWidget* quickRegisterButton_ = nullptr;
  GtkWidget* installButton_ = nullptr;
  GtkWidget* updateButton_ = nullptr;
};

}  // namespace wayfern
