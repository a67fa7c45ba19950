#include "app/conversation/window/surface/conversation_web_surface.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "app/conversation/window/conversation_window_text.hpp"
#include "app/conversation/window/surface/conversation_context_menu_titles.hpp"

namespace wayfern {

namespace {

// The loading indicator's centre sits at half the surface's width and 36 % of its height.
gboolean placeLoadingIndicator(GtkOverlay* overlay, GtkWidget* widget, GdkRectangle* allocation, gpointer) {
  int width = 0;
  int height = 0;
  gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &width, nullptr, nullptr);
  gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, -1, nullptr, &height, nullptr, nullptr);
  const int surfaceWidth = gtk_widget_get_width(GTK_WIDGET(overlay));
  const int surfaceHeight = gtk_widget_get_height(GTK_WIDGET(overlay));
  *allocation = {surfaceWidth / 2 - width / 2, surfaceHeight * 36 / 100 - height / 2, width, height};
  return TRUE;
}

}  // namespace

ConversationWebSurface::ConversationWebSurface(std::shared_ptr<ConversationWebItem> item, GtkWidget* recoveryBanner,
                                               std::function<void()> retryDelivery)
    : item_(item), retryDelivery_(std::move(retryDelivery)) {
  root_ = static_cast<GtkWidget*>(g_object_new(GTK_TYPE_OVERLAY, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr));
  g_object_ref_sink(root_);
  gtk_widget_add_css_class(root_, "conversation-window-surface");
  gtk_widget_set_hexpand(root_, TRUE);
  gtk_widget_set_vexpand(root_, TRUE);
  column_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* inset = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_halign(inset, GTK_ALIGN_FILL);
  if (recoveryBanner) gtk_box_append(GTK_BOX(inset), recoveryBanner);
  retry_ = gtk_button_new_with_label("");
  gtk_widget_set_halign(retry_, GTK_ALIGN_CENTER);
  for (auto* setMargin : {gtk_widget_set_margin_top, gtk_widget_set_margin_bottom, gtk_widget_set_margin_start,
                          gtk_widget_set_margin_end}) {
    setMargin(retry_, 8);
  }
  g_signal_connect(retry_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto* self = static_cast<ConversationWebSurface*>(data);
                     if (self->retryDelivery_) self->retryDelivery_();
                   }),
                   this);
  gtk_box_append(GTK_BOX(inset), retry_);
  gtk_box_append(GTK_BOX(column_), inset);
  gtk_overlay_set_child(GTK_OVERLAY(root_), column_);

  // Centred at half the width and 36 % of the height; clicks go through to the page.
  loading_ = gtk_spinner_new();
  gtk_spinner_set_spinning(GTK_SPINNER(loading_), TRUE);
  setLanguage(WayfernLanguage::english);
  gtk_widget_set_opacity(loading_, 0.45);
  gtk_widget_set_can_target(loading_, FALSE);
  gtk_widget_set_halign(loading_, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(loading_, GTK_ALIGN_START);
  gtk_overlay_add_overlay(GTK_OVERLAY(root_), loading_);
  gtk_overlay_set_clip_overlay(GTK_OVERLAY(root_), loading_, FALSE);
  g_signal_connect(root_, "get-child-position", G_CALLBACK(placeLoadingIndicator), nullptr);

  item->setLinkContextMenuTitles([](WayfernLanguage language) { return localizedLinkContextMenuTitles(language); });
  item->addPropertyObserver([alive = std::weak_ptr<bool>(alive_), this](ConversationWebItem::Property property) {
    if (alive.lock()) follow(property);
  });
  attachNewView();
  refreshOverlays();
}

void ConversationWebSurface::setLanguage(WayfernLanguage language) {
  gtk_button_set_label(GTK_BUTTON(retry_), conversationWindowText("common.retry", language).c_str());
  // Nothing else says the page is loading: a screen reader reads it by this name, not its class's.
  gtk_accessible_update_property(GTK_ACCESSIBLE(loading_), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 conversationWindowText("menuBar.recent.loading", language).c_str(), -1);
}

ConversationWebSurface::~ConversationWebSurface() {
  alive_.reset();
  detachView();
  g_object_unref(root_);
}

void ConversationWebSurface::follow(ConversationWebItem::Property property) {
  const auto item = item_.lock();
  if (property == ConversationWebItem::Property::documentRevision && item && item->documentRevision() != shownRevision_) {
    detachView();
    attachNewView();
  }
  refreshOverlays();
}

void ConversationWebSurface::attachNewView() {
  const auto item = item_.lock();
  if (!item) return;
  view_ = item->makeWebView();
  shownRevision_ = item->documentRevision();
  gtk_widget_set_vexpand(GTK_WIDGET(view_), TRUE);
  gtk_widget_set_hexpand(GTK_WIDGET(view_), TRUE);
  gtk_accessible_update_property(GTK_ACCESSIBLE(view_), GTK_ACCESSIBLE_PROPERTY_LABEL, conversationWindowText("Conversation").c_str(), -1);
  gtk_box_append(GTK_BOX(column_), GTK_WIDGET(view_));
}

void ConversationWebSurface::detachView() {
  if (!view_) return;
  WebKitWebView* view = std::exchange(view_, nullptr);
  gtk_box_remove(GTK_BOX(column_), GTK_WIDGET(view));
  // An item that is gone is not called.
  if (const auto item = item_.lock()) item->dismantleWebView(view);
  g_object_unref(view);
}

void ConversationWebSurface::refreshOverlays() {
  const auto item = item_.lock();
  gtk_widget_set_visible(retry_, item && item->deliveryNeedsRetry());
  gtk_widget_set_visible(loading_, item && item->isDocumentLoading() && !item->lastFailure());
}

}  // namespace wayfern
