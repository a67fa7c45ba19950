#include "app/conversation/page_bridge/web_view/conversation_link_context_menu.hpp"

#include <webkit/webkit.h>

#include <cmath>
#include <memory>

namespace wayfern {
namespace {

GQuark presentedLinkMenuQuark() {
  static const GQuark quark = g_quark_from_static_string("wayfern-conversation-link-menu");
  return quark;
}

struct PresentedLinkMenu {
  ConversationLinkContextMenuPresentation presentation;
  ConversationLinkContextMenuActionHandler chosen;
};

// One menu item's choice.
struct LinkMenuChoice {
  ConversationLinkContextMenuAction action;
  std::shared_ptr<PresentedLinkMenu> menu;
};

void runLinkMenuChoice(GSimpleAction*, GVariant*, gpointer data) {
  const auto* choice = static_cast<LinkMenuChoice*>(data);
  choice->menu->chosen(choice->action, choice->menu->presentation);
}

void addLinkMenuAction(GSimpleActionGroup* group, const char* name, ConversationLinkContextMenuAction action,
                       std::shared_ptr<PresentedLinkMenu> menu) {
  GSimpleAction* simple = g_simple_action_new(name, nullptr);
  g_signal_connect_data(simple, "activate", G_CALLBACK(&runLinkMenuChoice), new LinkMenuChoice{action, std::move(menu)},
                        [](gpointer data, GClosure*) { delete static_cast<LinkMenuChoice*>(data); }, GConnectFlags{});
  g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(simple));
  g_object_unref(simple);
}

}  // namespace

bool isConversationLinkContextMenuPresented(WebKitWebView* view) {
  return g_object_get_qdata(G_OBJECT(view), presentedLinkMenuQuark()) != nullptr;
}

void dismissConversationLinkContextMenu(WebKitWebView* view) {
  auto* popover = static_cast<GtkWidget*>(g_object_steal_qdata(G_OBJECT(view), presentedLinkMenuQuark()));
  if (popover == nullptr) return;
  g_signal_handlers_disconnect_by_data(popover, view);
  gtk_widget_unparent(popover);
}

bool presentConversationLinkContextMenu(WebKitWebView* view, const ConversationLinkContextMenuPresentation& presentation,
                                        ConversationLinkContextMenuActionHandler chosen) {
  if (isConversationLinkContextMenuPresented(view) || gtk_widget_get_root(GTK_WIDGET(view)) == nullptr) return false;
  // The page counts from the view's top left, as GTK does; a point outside the view shows nothing.
  const double width = gtk_widget_get_width(GTK_WIDGET(view));
  const double height = gtk_widget_get_height(GTK_WIDGET(view));
  if (!std::isfinite(presentation.clientX) || !std::isfinite(presentation.clientY) || presentation.clientX < 0 ||
      presentation.clientX > width || presentation.clientY < 0 || presentation.clientY > height) {
    return false;
  }
  auto menu = std::make_shared<PresentedLinkMenu>(PresentedLinkMenu{presentation, std::move(chosen)});

  GSimpleActionGroup* group = g_simple_action_group_new();
  addLinkMenuAction(group, "open", ConversationLinkContextMenuAction::openInDefaultBrowser, menu);
  addLinkMenuAction(group, "copy", ConversationLinkContextMenuAction::copyLink, menu);
  addLinkMenuAction(group, "download", ConversationLinkContextMenuAction::downloadLinkedFile, menu);
  gtk_widget_insert_action_group(GTK_WIDGET(view), "linkmenu", G_ACTION_GROUP(group));
  g_object_unref(group);

  GMenu* model = g_menu_new();
  g_menu_append(model, presentation.titles.openInDefaultBrowser.c_str(), "linkmenu.open");
  g_menu_append(model, presentation.titles.copyLink.c_str(), "linkmenu.copy");
  g_menu_append(model, presentation.titles.downloadLinkedFile.c_str(), "linkmenu.download");
  GtkWidget* popover = gtk_popover_menu_new_from_model(G_MENU_MODEL(model));
  g_object_unref(model);
  gtk_widget_set_parent(popover, GTK_WIDGET(view));
  const GdkRectangle pointer{static_cast<int>(presentation.clientX), static_cast<int>(presentation.clientY), 1, 1};
  gtk_popover_set_pointing_to(GTK_POPOVER(popover), &pointer);
  gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);

  g_object_set_qdata(G_OBJECT(view), presentedLinkMenuQuark(), popover);
  g_signal_connect(popover, "closed", G_CALLBACK(+[](GtkPopover* closed, gpointer data) {
                     auto* menuView = static_cast<WebKitWebView*>(data);
                     g_object_set_qdata(G_OBJECT(menuView), presentedLinkMenuQuark(), nullptr);
                     // Unparented once the activated item's action has run.
                     g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer widget) -> gboolean {
                       gtk_widget_unparent(GTK_WIDGET(widget));
                       return G_SOURCE_REMOVE;
                     }, closed, nullptr);
                   }),
                   view);
  gtk_popover_popup(GTK_POPOVER(popover));
  return true;
}

}  // namespace wayfern
