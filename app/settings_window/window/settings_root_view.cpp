#include "app/settings_window/window/settings_root_view.hpp"

#include <gtk/gtk.h>

#include <algorithm>

#include "app/home_settings/settings_adapters/wayfern_localized_view.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/controls/settings_detail_scroll_view.hpp"
#include "app/settings_window/style/settings_icons.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "app/settings_window/window/settings_page_language.hpp"
#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"

namespace wayfern {

namespace {

// What a screen reader reads for the handle between the sidebar and the page.
constexpr SettingsText kSettingsSidebarDivider{"settings.sidebar.divider", "Settings page list divider"};

GtkWidget* settingsSidebarRow(SettingsPage page, WayfernLanguage language, bool selected) {
  GtkWidget* label = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
  GtkWidget* icon = gtk_image_new_from_icon_name(settingsIconName(settingsPageSidebarIcon(page).name));
  gtk_image_set_pixel_size(GTK_IMAGE(icon), 14);
  gtk_widget_add_css_class(icon, "settings-nav-icon");
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  const std::string pageTitle = settingsText(settingsPageTitle(page), language);
  GtkWidget* title = gtk_label_new(pageTitle.c_str());
  gtk_label_set_single_line_mode(GTK_LABEL(title), TRUE);
  gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
  gtk_label_set_xalign(GTK_LABEL(title), 0);
  gtk_widget_set_hexpand(title, TRUE);
  gtk_box_append(GTK_BOX(label), icon);
  gtk_box_append(GTK_BOX(label), title);
  GtkWidget* row = gtk_button_new();
  gtk_button_set_child(GTK_BUTTON(row), label);
  gtk_widget_add_css_class(row, "settings-nav-row");
  gtk_accessible_update_property(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_PROPERTY_LABEL, pageTitle.c_str(), -1);
  gtk_widget_set_hexpand(row, TRUE);
  if (selected) gtk_widget_add_css_class(row, "selected");
  gtk_accessible_update_state(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_STATE_SELECTED, selected ? TRUE : FALSE, -1);
  gtk_widget_set_name(row, std::string(settingsPageRawValue(page)).c_str());
  return row;
}

GtkWidget* settingsNoSelection(WayfernLanguage language) {
  GtkWidget* placeholder = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_halign(placeholder, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(placeholder, GTK_ALIGN_CENTER);
  gtk_widget_set_vexpand(placeholder, TRUE);
  GtkWidget* icon = gtk_image_new_from_icon_name(settingsIconName("gearshape"));
  gtk_widget_add_css_class(icon, "settings-placeholder-icon");
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_box_append(GTK_BOX(placeholder), icon);
  GtkWidget* title = gtk_label_new(settingsText(kSettingsSelectionTitle, language).c_str());
  gtk_widget_add_css_class(title, "settings-placeholder");
  gtk_box_append(GTK_BOX(placeholder), title);
  return placeholder;
}

void setLanguageDirection(GtkWidget* tree, WayfernLanguage language) {
  setLayoutDirectionOfTree(tree, layoutDirectionOfLocale(localeIdentifier(language)));
}

// What a person scrolls to read the page (the scrolled windows in it outside any other) read by its
// title; the fields that scroll inside it have names of their own.
void nameOutermostScrolledWindows(GtkWidget* widget, const std::string& title) {
  if (GTK_IS_SCROLLED_WINDOW(widget)) {
    nameScrolledWindowParts(widget, title);
    return;
  }
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    nameOutermostScrolledWindows(child, title);
  }
}

void clampSettingsSidebar(GObject* split, GParamSpec*, gpointer) {
  const int position = gtk_paned_get_position(GTK_PANED(split));
  const int clamped = std::clamp(position, SettingsRootView::sidebarMinimumWidth, SettingsRootView::sidebarMaximumWidth);
  if (position != clamped) gtk_paned_set_position(GTK_PANED(split), clamped);
}

}  // namespace

SettingsRootView::SettingsRootView(SettingsRootNavigation::Dependencies navigation, Parts parts, WayfernLanguage language)
    : navigation_(std::move(navigation)),
      parts_(std::move(parts)),
      language_(language),
      root_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
      split_(static_cast<GtkWidget*>(g_object_new(GTK_TYPE_PANED, "orientation", GTK_ORIENTATION_HORIZONTAL, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr))),
      rows_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
      detail_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)) {
  SettingsStyleSheet::apply();
  g_object_ref_sink(root_);
  gtk_widget_set_size_request(root_, minimumWidth, minimumHeight);

  GtkWidget* sidebar = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_widget_add_css_class(sidebar, "settings-sidebar");
  gtk_widget_set_size_request(sidebar, sidebarMinimumWidth, -1);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_widget_set_margin_start(column, 10);
  gtk_widget_set_margin_end(column, 10);
  gtk_widget_set_margin_top(column, 50);
  gtk_widget_set_margin_bottom(column, 16);
  gtk_widget_set_vexpand(column, TRUE);
  gtk_box_append(GTK_BOX(column), rows_);
  gtk_box_append(GTK_BOX(sidebar), column);

  gtk_widget_add_css_class(detail_, "settings-canvas");
  gtk_widget_set_hexpand(detail_, TRUE);
  gtk_widget_set_vexpand(detail_, TRUE);

  gtk_paned_set_start_child(GTK_PANED(split_), sidebar);
  gtk_paned_set_end_child(GTK_PANED(split_), detail_);
  gtk_paned_set_resize_start_child(GTK_PANED(split_), FALSE);
  gtk_paned_set_shrink_start_child(GTK_PANED(split_), FALSE);
  gtk_paned_set_shrink_end_child(GTK_PANED(split_), FALSE);
  gtk_paned_set_position(GTK_PANED(split_), sidebarIdealWidth);
  g_signal_connect(split_, "notify::position", G_CALLBACK(clampSettingsSidebar), nullptr);
  gtk_widget_set_vexpand(split_, TRUE);
  gtk_box_append(GTK_BOX(root_), split_);

  navigation_.onSelectionChanged([this] {
    rebuildSidebar();
    rebuildDetail();
  });
  rebuildSidebar();
  rebuildDetail();
  g_signal_connect(root_, "map", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<SettingsRootView*>(data)->navigation_.appeared();
                   }),
                   this);
}

SettingsRootView::~SettingsRootView() {
  g_signal_handlers_disconnect_by_data(root_, this);
  // The rows' clicks call into this view: its widgets leave whatever still shows them. A window keeps
  // its child apart from the widget tree, so it is told itself.
  GtkWidget* parent = gtk_widget_get_parent(root_);
  if (GTK_IS_WINDOW(parent)) {
    gtk_window_set_child(GTK_WINDOW(parent), nullptr);
  } else if (parent) {
    gtk_widget_unparent(root_);
  }
  g_object_unref(root_);
}

void SettingsRootView::setLanguage(WayfernLanguage language) {
  if (language == language_) return;
  language_ = language;
  rebuildSidebar();
  rebuildDetail();
}

GtkWidget* SettingsRootView::sidebarRow(SettingsPage page) const {
  const auto found = sidebarRows_.find(page);
  return found == sidebarRows_.end() ? nullptr : found->second;
}

void SettingsRootView::rebuildSidebar() {
  while (GtkWidget* child = gtk_widget_get_first_child(rows_)) gtk_box_remove(GTK_BOX(rows_), child);
  sidebarRows_.clear();
  const WayfernLanguage language = settingsSidebarLanguage(language_);
  nameDivider(split_, settingsText(kSettingsSidebarDivider, language));
  for (const SettingsPage page : navigation_.sidebarPages()) {
    GtkWidget* row = settingsSidebarRow(page, language, navigation_.selection() == page);
    // The click rebuilds the rows; the signal's emission keeps the clicked one alive until it returns.
    onSettingsButtonClicked(row, [this, page] { navigation_.sidebarClicked(page); });
    gtk_box_append(GTK_BOX(rows_), row);
    sidebarRows_.emplace(page, row);
  }
  setLanguageDirection(rows_, language);
}

void SettingsRootView::rebuildDetail() {
  while (GtkWidget* child = gtk_widget_get_first_child(detail_)) gtk_box_remove(GTK_BOX(detail_), child);
  pageOwners_.clear();
  const auto& selection = navigation_.selection();
  if (!selection) {
    const WayfernLanguage language = settingsSidebarLanguage(language_);
    gtk_box_append(GTK_BOX(detail_), settingsNoSelection(language));
    setLanguageDirection(detail_, language);
    return;
  }
  const WayfernLanguage language = settingsPageLanguage(*selection, language_);
  GtkWidget* title = gtk_label_new(settingsText(settingsPageTitle(*selection), language).c_str());
  gtk_widget_add_css_class(title, "settings-page-title");
  gtk_label_set_xalign(GTK_LABEL(title), 0);
  gtk_widget_set_margin_start(title, 40);
  gtk_widget_set_margin_end(title, 40);
  gtk_widget_set_margin_top(title, 50);
  gtk_widget_set_margin_bottom(title, 20);
  gtk_box_append(GTK_BOX(detail_), title);
  if (settingsPageShowsRuntimeBanner(*selection) && parts_.makeRuntimeBanner) {
    SettingsPageContent banner = parts_.makeRuntimeBanner(language);
    if (banner.widget) gtk_box_append(GTK_BOX(detail_), banner.widget);
    pageOwners_.push_back(std::move(banner.owner));
  }
  SettingsPageContent page = parts_.makePage ? parts_.makePage(*selection, language) : SettingsPageContent{};
  if (!page.widget) {
    auto empty = std::make_shared<SettingsDetailScrollView>();
    page = {empty->widget(), empty};
  }
  gtk_widget_set_vexpand(page.widget, TRUE);
  nameOutermostScrolledWindows(page.widget, settingsText(settingsPageTitle(*selection), language));
  gtk_box_append(GTK_BOX(detail_), page.widget);
  pageOwners_.push_back(std::move(page.owner));
  setLanguageDirection(detail_, language);
}

}  // namespace wayfern
