#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"

namespace wayfern {

namespace {

void setLabel(GtkWidget* widget, const std::string& name) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
}

void setHidden(GtkWidget* widget, bool hidden) {
  if (hidden) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  } else {
    gtk_accessible_reset_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN);
  }
}

// A bar the policy never shows is no part of the window a person meets.
void hideUnshownBars(GtkScrolledWindow* scrolled) {
  GtkPolicyType horizontal = GTK_POLICY_AUTOMATIC, vertical = GTK_POLICY_AUTOMATIC;
  gtk_scrolled_window_get_policy(scrolled, &horizontal, &vertical);
  const auto unshown = [](GtkPolicyType policy) { return policy == GTK_POLICY_NEVER || policy == GTK_POLICY_EXTERNAL; };
  setHidden(gtk_scrolled_window_get_hscrollbar(scrolled), unshown(horizontal));
  setHidden(gtk_scrolled_window_get_vscrollbar(scrolled), unshown(vertical));
}

// The handle is the one child that is neither of the paned's own.
GtkWidget* handleOf(GtkPaned* paned) {
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(paned)); child; child = gtk_widget_get_next_sibling(child)) {
    if (child != gtk_paned_get_start_child(paned) && child != gtk_paned_get_end_child(paned)) return child;
  }
  return nullptr;
}

// The first label in the widget or below it: the words a page of the button shows.
GtkWidget* firstLabelIn(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* label = firstLabelIn(child)) return label;
  }
  return nullptr;
}

void nameStackPagesByTheirWords(GtkStack* stack) {
  GListModel* pages = G_LIST_MODEL(gtk_stack_get_pages(stack));
  for (guint index = 0; index < g_list_model_get_n_items(pages); ++index) {
    auto* page = GTK_STACK_PAGE(g_list_model_get_item(pages, index));
    GtkWidget* child = gtk_stack_page_get_child(page);
    if (GtkWidget* words = firstLabelIn(child)) {
      gtk_accessible_update_relation(GTK_ACCESSIBLE(page), GTK_ACCESSIBLE_RELATION_LABELLED_BY, words, nullptr, -1);
      if (child != words) gtk_accessible_update_relation(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_RELATION_LABELLED_BY, words, nullptr, -1);
    }
    g_object_unref(page);
  }
  g_object_unref(pages);
}

GtkWidget* buttonOf(GtkWidget* dropDown) {
  for (GtkWidget* child = gtk_widget_get_first_child(dropDown); child; child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_TOGGLE_BUTTON(child)) return child;
  }
  return nullptr;
}

void nameButtonContent(GtkWidget* button) {
  GtkWidget* content = gtk_widget_get_first_child(button);
  for (GtkWidget* part = content ? gtk_widget_get_first_child(content) : nullptr; part; part = gtk_widget_get_next_sibling(part)) {
    if (GTK_IS_STACK(part)) {
      nameStackPagesByTheirWords(GTK_STACK(part));
    } else {
      setHidden(part, true);  // the arrow
    }
  }
}

// The popup, and the list in it, read by the drop-down's name.
void namePopupParts(GtkWidget* widget, const std::string& name) {
  if (GTK_IS_SCROLLED_WINDOW(widget)) {
    nameScrolledWindowParts(widget, name);
  } else if (GTK_IS_POPOVER(widget) || GTK_IS_LIST_VIEW(widget) || GTK_IS_POPOVER(gtk_widget_get_parent(widget))) {
    setLabel(widget, name);  // the popover, its content and the list
  }
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) namePopupParts(child, name);
}

// A row of the popup: the item's words and a check mark on the chosen one, read by its words (its
// selection is a state of its own).
struct NamedRowParts {
  GtkDropDown* dropDown;
  GtkWidget* label;
  GtkWidget* check;
  gulong selectionWatch = 0;
};

void showCheck(GtkDropDown* dropDown, GtkListItem* item) {
  auto* parts = static_cast<NamedRowParts*>(g_object_get_data(G_OBJECT(item), "named-row-parts"));
  gtk_widget_set_opacity(parts->check, gtk_drop_down_get_selected(dropDown) == gtk_list_item_get_position(item) ? 1 : 0);
}

void setUpNamedRow(GtkSignalListItemFactory*, GObject* object, gpointer dropDown) {
  auto* parts = new NamedRowParts{.dropDown = GTK_DROP_DOWN(dropDown), .label = gtk_label_new(nullptr),
                                  .check = gtk_image_new_from_icon_name("object-select-symbolic")};
  gtk_label_set_xalign(GTK_LABEL(parts->label), 0);
  gtk_widget_set_hexpand(parts->label, TRUE);
  setHidden(parts->check, true);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
  gtk_box_append(GTK_BOX(row), parts->label);
  gtk_box_append(GTK_BOX(row), parts->check);
  gtk_list_item_set_child(GTK_LIST_ITEM(object), row);
  g_object_set_data_full(object, "named-row-parts", parts, [](gpointer data) { delete static_cast<NamedRowParts*>(data); });
}

void selectionChanged(GtkDropDown* dropDown, GParamSpec*, gpointer item) { showCheck(dropDown, GTK_LIST_ITEM(item)); }

void bindNamedRow(GtkSignalListItemFactory*, GObject* object, gpointer) {
  auto* item = GTK_LIST_ITEM(object);
  auto* parts = static_cast<NamedRowParts*>(g_object_get_data(object, "named-row-parts"));
  GObject* shown = G_OBJECT(gtk_list_item_get_item(item));
  gtk_label_set_text(GTK_LABEL(parts->label), GTK_IS_STRING_OBJECT(shown) ? gtk_string_object_get_string(GTK_STRING_OBJECT(shown)) : "");
  nameListRowByLabels(gtk_list_item_get_child(item), parts->label);
  showCheck(parts->dropDown, item);
  parts->selectionWatch = g_signal_connect(parts->dropDown, "notify::selected", G_CALLBACK(selectionChanged), item);
}

void unbindNamedRow(GtkSignalListItemFactory*, GObject* object, gpointer) {
  auto* parts = static_cast<NamedRowParts*>(g_object_get_data(object, "named-row-parts"));
  if (parts->selectionWatch) g_signal_handler_disconnect(parts->dropDown, parts->selectionWatch);
  parts->selectionWatch = 0;
}

GtkListItemFactory* namedRowFactory(GtkDropDown* dropDown) {
  GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
  g_signal_connect(factory, "setup", G_CALLBACK(setUpNamedRow), dropDown);
  g_signal_connect(factory, "bind", G_CALLBACK(bindNamedRow), nullptr);
  g_signal_connect(factory, "unbind", G_CALLBACK(unbindNamedRow), nullptr);
  return factory;
}

}  // namespace

void nameScrolledWindowParts(GtkWidget* scrolledWindow, const std::string& scrolled) {
  auto* window = GTK_SCROLLED_WINDOW(scrolledWindow);
  setLabel(scrolledWindow, scrolled);
  for (GtkWidget* bar : {gtk_scrolled_window_get_hscrollbar(window), gtk_scrolled_window_get_vscrollbar(window)}) {
    setLabel(bar, scrolled);
    // The range inside the bar is what carries its value.
    for (GtkWidget* part = gtk_widget_get_first_child(bar); part; part = gtk_widget_get_next_sibling(part)) setLabel(part, scrolled);
  }
  followScrollBarPolicy(scrolledWindow);
}

void followScrollBarPolicy(GtkWidget* scrolledWindow) {
  hideUnshownBars(GTK_SCROLLED_WINDOW(scrolledWindow));
  if (g_object_get_data(G_OBJECT(scrolledWindow), "bars-follow-policy")) return;
  g_object_set_data(G_OBJECT(scrolledWindow), "bars-follow-policy", GINT_TO_POINTER(1));
  for (const char* policy : {"notify::hscrollbar-policy", "notify::vscrollbar-policy"}) {
    g_signal_connect(scrolledWindow, policy, G_CALLBACK(+[](GtkScrolledWindow* changed, GParamSpec*, gpointer) {
                       hideUnshownBars(changed);
                     }),
                     nullptr);
  }
}

void nameDivider(GtkWidget* paned, const std::string& name) {
  GtkWidget* handle = handleOf(GTK_PANED(paned));
  if (!handle) return;
  // GTK gives the handle no role of its own; a realized one keeps the role it has.
  if (!gtk_widget_get_realized(handle)) g_object_set(handle, "accessible-role", GTK_ACCESSIBLE_ROLE_SEPARATOR, nullptr);
  setLabel(handle, name);
}

void nameListRowByLabels(GtkWidget* rowChild, GtkWidget* first, GtkWidget* second) {
  GtkWidget* row = gtk_widget_get_parent(rowChild);
  if (!row) return;
  gtk_accessible_reset_property(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_PROPERTY_LABEL);
  // The labels end at the first null, which must be the last argument before -1: a second null would be
  // read as another relation.
  if (second) {
    gtk_accessible_update_relation(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_RELATION_LABELLED_BY, first, second, nullptr, -1);
  } else {
    gtk_accessible_update_relation(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_RELATION_LABELLED_BY, first, nullptr, -1);
  }
}

void nameListRow(GtkWidget* rowChild, const std::string& name) {
  GtkWidget* row = gtk_widget_get_parent(rowChild);
  if (!row) return;
  gtk_accessible_reset_relation(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
  setLabel(row, name);
}

void nameDropDownParts(GtkWidget* dropDown, const std::string& name) {
  for (GtkWidget* child = gtk_widget_get_first_child(dropDown); child; child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_POPOVER(child)) namePopupParts(child, name);
  }
  GtkWidget* button = buttonOf(dropDown);
  if (!button) return;
  setLabel(button, name);
  nameButtonContent(button);
  if (g_object_get_data(G_OBJECT(dropDown), "button-content-named")) return;
  g_object_set_data(G_OBJECT(dropDown), "button-content-named", GINT_TO_POINTER(1));
  GtkListItemFactory* rows = namedRowFactory(GTK_DROP_DOWN(dropDown));
  gtk_drop_down_set_list_factory(GTK_DROP_DOWN(dropDown), rows);
  g_object_unref(rows);
  // The shown item's words are made as the drop-down first shows.
  g_signal_connect(dropDown, "map", G_CALLBACK(+[](GtkWidget* shown, gpointer) {
                     if (GtkWidget* shownButton = buttonOf(shown)) nameButtonContent(shownButton);
                   }),
                   nullptr);
}

}  // namespace wayfern
