#include "app/companion/hosts/companion_conversation_host_view.hpp"

#include <algorithm>

#include <gtk/gtk.h>

namespace wayfern {

CompanionConversationHostView::CompanionConversationHostView(std::shared_ptr<CompanionConversationWebHost> host)
    : host_(std::move(host)) {
  // A grid with every page in its one cell: all get the cell's size, the last child is drawn on top.
  root_ = gtk_grid_new();
  g_object_ref_sink(root_);
  gtk_widget_set_hexpand(root_, TRUE);
  gtk_widget_set_vexpand(root_, TRUE);
  gtk_grid_attach(GTK_GRID(root_), typingAhead_.widget(), 0, 0, 1, 1);
  host_->addObserver([alive = std::weak_ptr<bool>(alive_), this](CompanionConversationWebHost::Property) {
    if (alive.lock()) refresh();
  });
  refresh();
}

CompanionConversationHostView::~CompanionConversationHostView() {
  alive_.reset();
  for (GtkWidget* layer : layers_) gtk_grid_remove(GTK_GRID(root_), layer);
  gtk_grid_remove(GTK_GRID(root_), typingAhead_.widget());
  g_object_unref(root_);
}

void CompanionConversationHostView::refresh() {
  std::vector<GtkWidget*> presented;
  for (const auto& item : host_->presentedItems()) presented.push_back(item->surface());
  for (GtkWidget* layer : layers_) {
    if (std::find(presented.begin(), presented.end(), layer) == presented.end()) gtk_grid_remove(GTK_GRID(root_), layer);
  }
  GtkWidget* current = host_->currentItem()->surface();
  const bool staging = host_->stagedItem() != nullptr;
  for (GtkWidget* layer : presented) {
    if (gtk_widget_get_parent(layer) != root_) {
      gtk_widget_set_hexpand(layer, TRUE);
      gtk_widget_set_vexpand(layer, TRUE);
      gtk_grid_attach(GTK_GRID(root_), layer, 0, 0, 1, 1);
    }
    const bool isCurrent = layer == current;
    gtk_widget_set_opacity(layer, isCurrent ? 1.0 : kStagedOpacity);
    gtk_widget_set_can_target(layer, isCurrent && !staging);
    gtk_widget_set_can_focus(layer, isCurrent && !staging);
    gtk_accessible_update_state(GTK_ACCESSIBLE(layer), GTK_ACCESSIBLE_STATE_HIDDEN, !isCurrent, -1);
  }
  // The current page last, so it is drawn above the staged one.
  if (gtk_widget_get_parent(current) == root_ && gtk_widget_get_next_sibling(current) != nullptr) {
    gtk_widget_insert_before(current, root_, nullptr);
  }
  layers_ = std::move(presented);
  if (staging && !typingAhead_.isTaking()) typingAhead_.begin();
  if (!staging && typingAhead_.isTaking()) typingAhead_.end(*host_->currentItem());
}

}  // namespace wayfern
