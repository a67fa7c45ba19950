#pragma once
// The icon of a thread's application, `size` points square: the placeholder (the "sparkles" symbol on a
// rounded fill) until the application's icon is loaded, after one turn of the main loop, from the
// process's icon cache; it stays for an application not installed, or whose entry names an icon that no
// installed theme has. A change of identifier shows the placeholder at once, so the previous
// application's image never stands for the new one. Hidden from accessibility. Main context.
#include <gtk/gtk.h>

#include <optional>

#include "app/agent_runtime/history_projection/conversation_history_application_identifier.hpp"

namespace wayfern {

class HomeThreadApplicationIcon {
 public:
  // The widget owns the icon object.
  static GtkWidget* make(std::optional<ConversationHistoryApplicationIdentifier> identifier, int size);
  static HomeThreadApplicationIcon* of(GtkWidget* widget);

  void setIdentifier(std::optional<ConversationHistoryApplicationIdentifier> identifier);
  // The icon shows the application's image (not the placeholder).
  bool showsApplicationIcon() const { return loadedIdentifier_ && loadedIdentifier_ == identifier_ && hasIcon_; }
  GtkWidget* widget() const { return root_; }

 private:
  HomeThreadApplicationIcon(std::optional<ConversationHistoryApplicationIdentifier> identifier, int size);
  void showPlaceholder();
  void load();

  GtkWidget* root_;
  GtkWidget* image_;
  int size_;
  std::optional<ConversationHistoryApplicationIdentifier> identifier_;
  std::optional<ConversationHistoryApplicationIdentifier> loadedIdentifier_;
  bool hasIcon_ = false;
  guint pendingLoad_ = 0;
};

}  // namespace wayfern
