#pragma once
// SettingsPluginDetailSkeletonView: the plugin detail sheet's loading placeholder, grey rounded bars laid
// out like the details in a scroll area, pulsing slowly once shown (not when the desktop turns
// animations off, GTK's gtk-enable-animations, read when first shown). One accessibility element
// labelled "settings.extensions.loading", its bars hidden. Main thread.
#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsPluginDetailSkeletonView {
 public:
  SettingsPluginDetailSkeletonView(const AgentPluginSummary& summary, WayfernLanguage language);
  ~SettingsPluginDetailSkeletonView();
  SettingsPluginDetailSkeletonView(const SettingsPluginDetailSkeletonView&) = delete;
  SettingsPluginDetailSkeletonView& operator=(const SettingsPluginDetailSkeletonView&) = delete;

  GtkWidget* widget() const { return scroll_; }
  GtkWidget* column() const { return column_; }
  bool isPulsing() const { return pulseTick_ != 0; }

 private:
  void startPulse();

  GtkWidget* scroll_;
  GtkWidget* column_;
  unsigned pulseTick_ = 0;
  long long pulseStart_ = -1;
};

}  // namespace wayfern
