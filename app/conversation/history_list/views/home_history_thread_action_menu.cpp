#include "app/conversation/history_list/views/home_history_thread_action_menu.hpp"

#include "app/conversation/history_list/home_text.hpp"

namespace wayfern {

HomeHistoryThreadActionMenu* HomeHistoryThreadActionMenu::of(GtkWidget* widget) {
  return static_cast<HomeHistoryThreadActionMenu*>(g_object_get_data(G_OBJECT(widget), "home-history-action-menu"));
}

GtkWidget* HomeHistoryThreadActionMenu::make(HomeHistoryThreadActionMenuInputs inputs, WayfernLanguage language) {
  auto* menu = new HomeHistoryThreadActionMenu(std::move(inputs), language);
  g_object_set_data_full(G_OBJECT(menu->popover_), "home-history-action-menu", menu,
                         [](gpointer data) { delete static_cast<HomeHistoryThreadActionMenu*>(data); });
  return menu->popover_;
}

HomeHistoryThreadActionMenu::HomeHistoryThreadActionMenu(HomeHistoryThreadActionMenuInputs inputs,
                                                         WayfernLanguage language)
    : popover_(gtk_popover_new()), entry_(gtk_button_new()), inputs_(std::move(inputs)) {
  gtk_popover_set_has_arrow(GTK_POPOVER(popover_), FALSE);
  auto* content = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  const bool restores = inputs_.isArchived;
  GtkWidget* icon = gtk_image_new_from_icon_name(restores ? "edit-undo-symbolic" : "package-x-generic-symbolic");
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_box_append(GTK_BOX(content), icon);
  GtkWidget* title = gtk_label_new(homeText(restores ? "home.history.restore" : "home.history.archive", language).c_str());
  gtk_box_append(GTK_BOX(content), title);
  gtk_accessible_update_relation(GTK_ACCESSIBLE(entry_), GTK_ACCESSIBLE_RELATION_LABELLED_BY, title, nullptr, -1);
  gtk_button_set_child(GTK_BUTTON(entry_), content);
  gtk_button_set_has_frame(GTK_BUTTON(entry_), FALSE);
  gtk_widget_set_sensitive(entry_, restores ? !inputs_.isPending : !inputs_.isPending && inputs_.canArchive);
  g_signal_connect(entry_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto* self = static_cast<HomeHistoryThreadActionMenu*>(data);
                     gtk_popover_popdown(GTK_POPOVER(self->popover_));
                     const auto& action = self->inputs_.isArchived ? self->inputs_.restore : self->inputs_.archive;
                     if (action) action();
                   }),
                   this);
  gtk_popover_set_child(GTK_POPOVER(popover_), entry_);
}

}  // namespace wayfern
