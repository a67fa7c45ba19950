#pragma once
// The search field above a history list: a magnifying glass and a plain single-line field labelled
// "home.history.search" (its placeholder while empty; assistive technology reads
// "home.history.search.accessibilityLabel"). Every edit reaches `termChanged` at once; when and
// how a term is searched is the host's (HomeHistorySearch debounces it), and so is the room around it.
// Main context.
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class HomeHistorySearchField {
 public:
  static GtkWidget* make(std::function<void(const std::string&)> termChanged,
                         WayfernLanguage language = WayfernLanguage::english);
  static HomeHistorySearchField* of(GtkWidget* widget);

  std::string searchTerm() const;
  void setSearchTerm(const std::string& term);  // tells `termChanged` as an edit does
  void setLanguage(WayfernLanguage language);
  // For a host that goes before its widgets: later edits reach no one.
  void stopReporting() { termChanged_ = {}; }
  GtkWidget* text() const { return text_; }

 private:
  HomeHistorySearchField(std::function<void(const std::string&)> termChanged, WayfernLanguage language);

  GtkWidget* root_;
  GtkWidget* text_;
  std::function<void(const std::string&)> termChanged_;
};

}  // namespace wayfern
