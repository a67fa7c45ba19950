#pragma once
// The plugin detail sheet as its presenter shows it: a modal window of fixed size over the anchor's
// window, which starts the detail load once shown (cancelled when the sheet closes) and closes by
// Cancel, by a successful change, by its close button or when its owner releases it. Closing tells the
// presenter through `onClosed` (which clears its selected plugin). Main thread.
#include <functional>
#include <memory>
#include <optional>

#include "app/settings_window/plugin_detail/settings_plugin_detail_view.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class SettingsPluginDetailSheet {
 public:
  // `dependencies.dismiss` is replaced: the sheet's own closing calls `onClosed`.
  SettingsPluginDetailSheet(GtkWidget* anchor, AgentPluginSummary plugin,
                            SettingsPluginDetailView::Dependencies dependencies, std::function<void()> onClosed);
  ~SettingsPluginDetailSheet();
  SettingsPluginDetailSheet(const SettingsPluginDetailSheet&) = delete;
  SettingsPluginDetailSheet& operator=(const SettingsPluginDetailSheet&) = delete;

  // The window while the sheet is open, else none.
  GtkWidget* window() const { return window_; }
  const SettingsPluginDetailView& view() const { return *view_; }

 private:
  void close();

  std::function<void()> onClosed_;
  std::unique_ptr<SettingsPluginDetailView> view_;
  GtkWidget* window_ = nullptr;
  std::optional<foundation::OwnedTask<void>> firstLoad_;
};

// The sheet as its owner keeps it: released, it closes.
std::shared_ptr<SettingsPluginDetailSheet> presentSettingsPluginDetail(
    GtkWidget* anchor, AgentPluginSummary plugin, SettingsPluginDetailView::Dependencies dependencies,
    std::function<void()> onClosed);

}  // namespace wayfern
