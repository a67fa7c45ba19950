#pragma once
// The context menu of a history row: exactly one entry, "home.history.restore" for an archived thread
// (disabled while its operation runs), else "home.history.archive" (disabled while pending or when the
// thread cannot be archived). The entry calls its action at once; a confirmation is the host's. A
// popover the host attaches to the row. Main context.
#include <gtk/gtk.h>

#include <functional>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

struct HomeHistoryThreadActionMenuInputs {
  bool isArchived = false;
  bool isPending = false;
  bool canArchive = true;
  std::function<void()> archive;
  std::function<void()> restore;
};

class HomeHistoryThreadActionMenu {
 public:
  static GtkWidget* make(HomeHistoryThreadActionMenuInputs inputs, WayfernLanguage language = WayfernLanguage::english);
  static HomeHistoryThreadActionMenu* of(GtkWidget* widget);

  GtkWidget* entry() const { return entry_; }

 private:
  HomeHistoryThreadActionMenu(HomeHistoryThreadActionMenuInputs inputs, WayfernLanguage language);

  GtkWidget* popover_;
  GtkWidget* entry_;
  HomeHistoryThreadActionMenuInputs inputs_;
};

}  // namespace wayfern
