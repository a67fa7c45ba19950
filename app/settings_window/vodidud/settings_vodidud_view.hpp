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
  GtkWidget* statusLabel() const { return widgets_.status; }
  GtkWidget* primaryButton() const { return widgets_.primary; }
  GtkWidget* disconnectButton() const { return widgets_.disconnect; }
  GtkWidget* cancelButton() const { return widgets_.cancel; }
  GtkWidget* reportButton() const { return widgets_.report; }
  GtkWidget* usageBlocks() const { return widgets_.usage; }

 private:
  void render();
  void renderUsage(const std::vector<VodiDUDUsageBlockPresentation>& blocks);
  GtkWidget* usageWindowSection(const VodiDUDUsageWindowPresentation& window) const;
  std::string text(std::string_view key) const;

  const std::shared_ptr<SettingsVodiDUDPageModel> model_;
  const WayfernLanguage language_;
  std::uint64_t observer_ = 0;
  SettingsDetailScrollView scroll_;
  // A record: the widgets the view builds once and updates in place.
  struct Widgets {
    GtkWidget* status = nullptr;
    GtkWidget* emailRow = nullptr;
    GtkWidget* email = nullptr;
    GtkWidget* planRow = nullptr;
    GtkWidget* plan = nullptr;
    GtkWidget* usage = nullptr;
    GtkWidget* routeFailure = nullptr;
    GtkWidget* failureMessage = nullptr;
    GtkWidget* report = nullptr;
    GtkWidget* spinner = nullptr;
    GtkWidget* cancel = nullptr;
    GtkWidget* primary = nullptr;
    GtkWidget* disconnect = nullptr;
  };
  Widgets widgets_;
  // What the usage container shows, so that an unchanged snapshot keeps its widgets.
  std::vector<VodiDUDUsageBlockPresentation> shownUsage_;
};

}  // namespace wayfern
