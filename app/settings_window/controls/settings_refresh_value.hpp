#pragma once
// SettingsRefreshValue: the placeholder of a missing value, "--" beside a refresh button, or beside a
// small spinner while the owner's refresh runs. A click logs "account_refresh_clicked" and then starts
// the owner's refresh, which the view neither keeps nor cancels; the owner switches `setRefreshing`
// around it. Main thread.
#include <functional>

#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_interaction.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsRefreshValue {
 public:
  struct Actions {
    // Starts the refresh as a task of its own on the main context and returns at once.
    std::function<void()> startRefresh;
    std::function<void(CorvaneTalvoTelemetryInteraction)> logInteraction;
  };

  SettingsRefreshValue(WayfernLanguage language, Actions actions);
  SettingsRefreshValue(const SettingsRefreshValue&) = delete;
  SettingsRefreshValue& operator=(const SettingsRefreshValue&) = delete;

  GtkWidget* widget() const { return row_; }
  void setRefreshing(bool refreshing);
  // The refresh button, absent while refreshing.
  GtkWidget* refreshButton() const { return refreshing_ ? nullptr : button_; }

 private:
  Actions actions_;
  GtkWidget* row_;
  GtkWidget* button_;
  GtkWidget* spinner_;
  bool refreshing_ = false;
};

}  // namespace wayfern
