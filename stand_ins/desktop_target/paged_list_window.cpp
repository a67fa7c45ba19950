#include "stand_ins/desktop_target/paged_list_window.hpp"

#include <algorithm>
#include <array>

namespace stand_in {
namespace {

constexpr int kPagedRows = 10;

}  // namespace
}  // namespace stand_in

// GObject's type macros cast the C way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_BEGIN_DECLS
#define TARGET_TYPE_PAGED_LIST (target_paged_list_get_type())
G_DECLARE_FINAL_TYPE(TargetPagedList, target_paged_list, TARGET, PAGED_LIST, GtkWidget)
G_END_DECLS

struct _TargetPagedList {
  GtkWidget parent_instance;
  int count;
  int first;  // the index of the first row shown
  std::array<GtkWidget*, stand_in::kPagedRows> rows;
};

G_DEFINE_TYPE(TargetPagedList, target_paged_list, GTK_TYPE_WIDGET)
#pragma GCC diagnostic pop

namespace {

void showPagedRows(TargetPagedList* list) {
  for (int slot = 0; slot < stand_in::kPagedRows; ++slot) {
    const int row = list->first + slot;
    GtkWidget* button = list->rows[static_cast<std::size_t>(slot)];
    gtk_widget_set_visible(button, row < list->count);
    if (row < list->count) gtk_button_set_label(GTK_BUTTON(button), ("Item " + std::to_string(row + 1)).c_str());
  }
}

void pageBy(GtkWidget* widget, int pages) {
  auto* list = TARGET_PAGED_LIST(widget);
  const int last = std::max(0, list->count - stand_in::kPagedRows);
  list->first = std::clamp(list->first + pages * stand_in::kPagedRows, 0, last);
  showPagedRows(list);
}

void pageUp(GtkWidget* widget, const char*, GVariant*) { pageBy(widget, -1); }
void pageDown(GtkWidget* widget, const char*, GVariant*) { pageBy(widget, 1); }

void targetPagedListDispose(GObject* object) {
  auto* list = TARGET_PAGED_LIST(object);
  for (auto*& row : list->rows) {
    if (row != nullptr) gtk_widget_unparent(row);
    row = nullptr;
  }
  G_OBJECT_CLASS(target_paged_list_parent_class)->dispose(object);
}

}  // namespace

static void target_paged_list_class_init(TargetPagedListClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = targetPagedListDispose;
  auto* widgetClass = GTK_WIDGET_CLASS(klass);
  gtk_widget_class_set_layout_manager_type(widgetClass, GTK_TYPE_BOX_LAYOUT);
  gtk_widget_class_set_accessible_role(widgetClass, GTK_ACCESSIBLE_ROLE_LIST);
  gtk_widget_class_install_action(widgetClass, "AXScrollUpByPage", nullptr, pageUp);
  gtk_widget_class_install_action(widgetClass, "AXScrollDownByPage", nullptr, pageDown);
}

static void target_paged_list_init(TargetPagedList* list) {
  gtk_orientable_set_orientation(GTK_ORIENTABLE(gtk_widget_get_layout_manager(GTK_WIDGET(list))), GTK_ORIENTATION_VERTICAL);
  list->count = 0;
  list->first = 0;
  for (auto*& row : list->rows) {
    row = gtk_button_new_with_label("");
    gtk_widget_set_parent(row, GTK_WIDGET(list));
  }
}

namespace stand_in {

GtkWindow* openPagedListWindow(int rowCount, const std::string& title, WindowMapped mapped) {
  auto* list = TARGET_PAGED_LIST(g_object_new(TARGET_TYPE_PAGED_LIST, nullptr));
  list->count = rowCount;
  showPagedRows(list);
  gtk_widget_set_margin_start(GTK_WIDGET(list), 12);
  gtk_widget_set_margin_end(GTK_WIDGET(list), 12);
  gtk_widget_set_margin_top(GTK_WIDGET(list), 12);
  gtk_widget_set_margin_bottom(GTK_WIDGET(list), 12);
  return openTargetWindowWithContent(title, GTK_WIDGET(list), 320, 420, std::move(mapped));
}

}  // namespace stand_in
