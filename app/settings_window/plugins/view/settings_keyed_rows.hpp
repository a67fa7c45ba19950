#pragma once
// The rows of a list box, each keyed and kept while what it shows stays the same: a list drawn again
// builds only the rows whose presentation changed, moves the others into order and hides those not
// listed (kept for when they are listed again). A long list is built a part at a time: each drawing
// builds at most its budget of rows, so the first rows show at once and the others follow. Main thread.
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace wayfern {

template <class Presentation>
class SettingsKeyedRows {
 public:
  using Build = std::function<GtkWidget*(const Presentation&)>;

  explicit SettingsKeyedRows(GtkWidget* box) : box_(box) {}
  ~SettingsKeyedRows() {
    for (auto& [key, row] : rows_) g_object_unref(row.widget);
  }
  SettingsKeyedRows(const SettingsKeyedRows&) = delete;
  SettingsKeyedRows& operator=(const SettingsKeyedRows&) = delete;

  // Shows `wanted` in order after `leading` (none: at the start of the box), building at most `budget`
  // rows; false while some are left to build.
  bool show(std::vector<std::pair<std::string, Presentation>> wanted, GtkWidget* leading, const Build& build,
            std::size_t budget) {
    std::unordered_set<std::string> listed;
    GtkWidget* previous = leading;
    bool complete = true;
    for (auto& [key, presentation] : wanted) {
      if (!listed.insert(key).second) continue;  // a key listed twice shows once
      auto found = rows_.find(key);
      if (found != rows_.end() && !(found->second.presentation == presentation)) {
        gtk_box_remove(GTK_BOX(box_), found->second.widget);
        g_object_unref(found->second.widget);
        rows_.erase(found);
        found = rows_.end();
      }
      if (found == rows_.end() && budget == 0) {
        complete = false;
        continue;
      }
      if (found == rows_.end()) {
        --budget;
        GtkWidget* widget = GTK_WIDGET(g_object_ref_sink(build(presentation)));
        gtk_box_insert_child_after(GTK_BOX(box_), widget, previous);
        found = rows_.emplace(key, Row{std::move(presentation), widget}).first;
      } else if (gtk_widget_get_prev_sibling(found->second.widget) != previous) {
        gtk_box_reorder_child_after(GTK_BOX(box_), found->second.widget, previous);
      }
      gtk_widget_set_visible(found->second.widget, TRUE);
      previous = found->second.widget;
    }
    for (auto& [key, row] : rows_) {
      if (!listed.contains(key)) gtk_widget_set_visible(row.widget, FALSE);
    }
    return complete;
  }

  // The row shown for `key`, else none.
  GtkWidget* row(const std::string& key) const {
    const auto found = rows_.find(key);
    return found != rows_.end() && gtk_widget_get_visible(found->second.widget) ? found->second.widget : nullptr;
  }

 private:
  struct Row {
    Presentation presentation;
    GtkWidget* widget;
  };
  GtkWidget* box_;
  std::map<std::string, Row> rows_;
};

}  // namespace wayfern
