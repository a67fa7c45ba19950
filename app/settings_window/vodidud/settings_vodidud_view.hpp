#pragma once
// SettingsVodiDUDView: the VodiDUD page of the settings window. One spacious card in the page's scrolling
// column draws what the page model's `content()` says: the header with the status, the description, the
// account and plan rows, the usage blocks, the failure rows with the report button, the action row and
// the switching help. Its buttons call the model; it keeps no state of its own beyond its widgets.
//
// Main thread. The page is on screen from construction to destruction: it tells the model `appear` and
// `disappear`, and redraws on every change the model announces.
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/settings_window/controls/settings_detail_scroll_view.hpp"
#include "app/settings_window/vodidud/settings_vodidud_page_model.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsVodiDUDView {
 public:
  SettingsVodiDUDView(std::shared_ptr<SettingsVodiDUDPageModel> model, WayfernLanguage language);
  ~SettingsVodiDUDView();
  SettingsVodiDUDView(const SettingsVodiDUDView&) = delete;
  SettingsVodiDUDView& operator=(const SettingsVodiDUDView&) = delete;

  // The page's scrolling column, which the settings root shows.
  GtkWidget* widget() const { return scroll_.widget(); }

  // For tests: the widgets a person reads and clicks.
  GtkWidget* statusLabel() const { return status_; }
  GtkWidget* primaryButton() const { return primary_; }
  GtkWidget* disconnectButton() const { return disconnect_; }
  GtkWidget* cancelButton() const { return cancel_; }
  GtkWidget* reportButton() const { return report_; }
  GtkWidget* usageBlocks() const { return usage_; }

 private:
  void render();
  void renderUsage(const std::vector<VodiDUDUsageBlockPresentation>& blocks);
  GtkWidget* usageWindowSection(const VodiDUDUsageWindowPresentation& window) const;
  std::string text(std::string_view key) const;

  const std::shared_ptr<SettingsVodiDUDPageModel> model_;
  const WayfernLanguage language_;
  std::uint64_t observer_ = 0;
  SettingsDetailScrollView scroll_;
  GtkWidget* status_;
  GtkWidget* emailRow_;
  GtkWidget* email_;
  GtkWidget* planRow_;
  GtkWidget* plan_;
  GtkWidget* usage_;
  GtkWidget* routeFailure_;
  GtkWidget* failureMessage_;
  GtkWidget* report_;
  GtkWidget* spinner_;
  GtkWidget* cancel_;
  GtkWidget* primary_;
  GtkWidget* disconnect_;
  // What the usage container shows, so that an unchanged snapshot keeps its widgets.
  std::vector<VodiDUDUsageBlockPresentation> shownUsage_;
};

}  // namespace wayfern
