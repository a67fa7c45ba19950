#pragma once
// SettingsPluginDetailView: the plugin detail sheet's content, 520 by 480 on the settings canvas: the
// header with the icon and title, the detail body (placeholder, failure with retry, or the contents in a
// scroll area), the install and sign-in notices, the MCP sign-in rows, the install and uninstall failure
// notices, and Cancel with Install or Uninstall (asked to confirm). It owns no data: it shows the plugin
// management model for the plugin it was opened for and follows the model's and the handle's changes,
// drawn again once per main-loop turn. Actions log their interaction first; Install and the confirmed
// Uninstall run as tasks of the model that outlive the sheet, and close it on success (an install that
// still needs a sign-in keeps it open). Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_detail_presentation.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsConfirmationAlert;
class SettingsPluginDetailSkeletonView;
class SettingsPluginIconLoader;
class SettingsPluginIconView;
class SettingsPluginManagementModel;

class SettingsPluginDetailView {
 public:
  struct Dependencies {
    std::shared_ptr<SettingsPluginManagementModel> model;
    std::shared_ptr<SettingsPluginIconLoader> icons;
    // Closes the sheet; called only while this view exists.
    std::function<void()> dismiss;
    std::function<void(const std::string& url)> openURL;
    // The one-line text of an install block (the plugins section's).
    std::function<std::string(const AgentPluginInstallBlockReason& reason, WayfernLanguage language)> blockReasonText;
    WayfernLanguage language = WayfernLanguage::english;
  };

  static constexpr int width = 520;
  static constexpr int height = 480;
  static constexpr int inset = 20;
  static constexpr int spacing = 16;
  static constexpr double iconSize = 44;

  SettingsPluginDetailView(AgentPluginSummary plugin, Dependencies dependencies);
  ~SettingsPluginDetailView();
  SettingsPluginDetailView(const SettingsPluginDetailView&) = delete;
  SettingsPluginDetailView& operator=(const SettingsPluginDetailView&) = delete;

  GtkWidget* widget() const { return widgets_.root; }
  const SettingsPluginDetailPresentation& presentation() const { return rendered_.presentation; }

  // For tests: the action row's buttons (the action button hidden when the slot is empty), the body's
  // slot, the notices' column, and the open confirmation (null when none).
  GtkWidget* cancelButton() const { return widgets_.cancel; }
  GtkWidget* actionButton() const { return widgets_.action; }
  GtkWidget* body() const { return widgets_.body; }
  GtkWidget* notices() const { return widgets_.notices; }
  SettingsConfirmationAlert* confirmation() const { return confirmation_.get(); }

 private:
  void scheduleRender();
  void render();
  void renderBody(const SettingsPluginDetailModelState& state);
  void renderNotices(const SettingsPluginDetailModelState& state);
  void renderActions();
  void cancel();
  void act();
  void retry();
  void answerUninstall(bool confirmed);
  std::function<void()> guardedDismiss() const;

  struct Widgets {
    GtkWidget* root = nullptr;
    GtkWidget* header = nullptr;
    GtkWidget* title = nullptr;
    GtkWidget* body = nullptr;
    GtkWidget* notices = nullptr;
    GtkWidget* cancel = nullptr;
    GtkWidget* action = nullptr;
  };
  // What the last rendering showed, to build again only what changed.
  struct Rendered {
    bool once = false;
    SettingsPluginDetailPresentation presentation;
    AgentPluginSummary summary;  // the current summary, for Install
    std::optional<AgentPluginIcon> icon;
    std::optional<AgentPluginDetail> detail;
    std::optional<SettingsPluginDetailModelState> noticeState;
  };
  struct Following {
    std::uint64_t model = 0;
    std::uint64_t handle = 0;
    unsigned renderSource = 0;
  };

  const AgentPluginSummary plugin_;
  const Dependencies dependencies_;
  const TelemetryTextParameters attributes_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Widgets widgets_;
  std::unique_ptr<SettingsPluginIconView> icon_;
  std::unique_ptr<SettingsPluginDetailSkeletonView> skeleton_;
  std::unique_ptr<SettingsConfirmationAlert> confirmation_;
  Rendered rendered_;
  Following following_;
};

}  // namespace wayfern
