#include "app/conversation/history_list/views/home_history_search_field.hpp"

#include "app/conversation/history_list/home_text.hpp"
#include "app/conversation/history_list/views/home_history_palette.hpp"

namespace wayfern {

HomeHistorySearchField* HomeHistorySearchField::of(GtkWidget* widget) {
  return static_cast<HomeHistorySearchField*>(g_object_get_data(G_OBJECT(widget), "home-history-search-field"));
}

GtkWidget* HomeHistorySearchField::make(std::function<void(const std::string&)> termChanged, WayfernLanguage language) {
  auto* field = new HomeHistorySearchField(std::move(termChanged), language);
  g_object_set_data_full(G_OBJECT(field->root_), "home-history-search-field", field,
                         [](gpointer data) { delete static_cast<HomeHistorySearchField*>(data); });
  return field->root_;
}

// A bare text widget is no part of its own to assistive technology (an entry gives it that role), so the
// field's text says what it is: a search box.
HomeHistorySearchField::HomeHistorySearchField(std::function<void(const std::string&)> termChanged,
                                               WayfernLanguage language)
    : root_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8)),
      text_(GTK_WIDGET(g_object_new(GTK_TYPE_TEXT, "accessible-role", GTK_ACCESSIBLE_ROLE_SEARCH_BOX, nullptr))),
      termChanged_(std::move(termChanged)) {
  installHomeHistoryStyle();
  gtk_widget_add_css_class(root_, "home-history-search");
  GtkWidget* icon = gtk_image_new_from_icon_name("system-search-symbolic");
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_box_append(GTK_BOX(root_), icon);
  setLanguage(language);
  gtk_widget_set_hexpand(text_, TRUE);
  gtk_box_append(GTK_BOX(root_), text_);
  g_signal_connect(text_, "changed", G_CALLBACK(+[](GtkEditable* editable, gpointer data) {
                     auto* self = static_cast<HomeHistorySearchField*>(data);
                     if (self->termChanged_) self->termChanged_(gtk_editable_get_text(editable));
                   }),
                   this);
}

void HomeHistorySearchField::setLanguage(WayfernLanguage language) {
  gtk_text_set_placeholder_text(GTK_TEXT(text_), homeText("home.history.search", language).c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(text_), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 homeText("home.history.search.accessibilityLabel", language).c_str(), -1);
}

std::string HomeHistorySearchField::searchTerm() const { return gtk_editable_get_text(GTK_EDITABLE(text_)); }

void HomeHistorySearchField::setSearchTerm(const std::string& term) {
  gtk_editable_set_text(GTK_EDITABLE(text_), term.c_str());
}

}  // namespace wayfern
