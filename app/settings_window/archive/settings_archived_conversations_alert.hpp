#pragma once
// The restore failure alert of the archived conversations page: a small modal window over the page's
// window with the alert's title, its message and its one button. The button calls `onConfirm`; closing
// the window any other way (its close button, Escape) calls `onDismiss`. Closing it from the owner
// (`close`) calls neither. Main thread.
#include <functional>

#include "app/settings_window/archive/settings_archived_conversations_presentation.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace wayfern {

class SettingsArchivedConversationsAlertWindow {
 public:
  SettingsArchivedConversationsAlertWindow(const SettingsArchivedConversationsAlert& alert, GtkWindow* parent,
                                           std::function<void()> onConfirm, std::function<void()> onDismiss);
  ~SettingsArchivedConversationsAlertWindow();
  SettingsArchivedConversationsAlertWindow(const SettingsArchivedConversationsAlertWindow&) = delete;
  SettingsArchivedConversationsAlertWindow& operator=(const SettingsArchivedConversationsAlertWindow&) = delete;

  // Shows the alert with new text, as the owner's model now gives it.
  void update(const SettingsArchivedConversationsAlert& alert);

  GtkWindow* window() const { return window_; }
  GtkWidget* button() const { return button_; }
  GtkWidget* message() const { return message_; }

 private:
  GtkWindow* window_;
  GtkWidget* title_;
  GtkWidget* message_;
  GtkWidget* button_;
  std::function<void()> onConfirm_;
  std::function<void()> onDismiss_;
};

}  // namespace wayfern
