#include "app/settings_window/mcp_resources/view/settings_mcp_resource_view.hpp"

#include <gtk/gtk.h>

#include <fmt/format.h>

#include <algorithm>

#include "app/shared_ui/style/figma_conversation_interface_font.hpp"
#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_failure_label.hpp"
#include "app/settings_window/controls/settings_refresh_button.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/settings_window/style/settings_text_format.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "app/settings_window/style/settings_visual_style.hpp"
#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"

namespace wayfern {

namespace {

using ResourcePhase = SettingsMcpResourceViewer::Phase;

// The system orange of the warning.
constexpr SrgbColor kResourceWarningOrange = SrgbColor::bytes(255, 149, 0);

std::string mcpResourceCss(ColorScheme colorScheme) {
  const SettingsVisualStyle style(colorScheme);
  const auto font = [](double size, double weight) { return FigmaConversationInterfaceFont::make(size, weight).css(); };
  return fmt::format(R"(
.settings-mcp-resource-uri {{ {font12} color: {secondary}; }}
.settings-mcp-resource-warning {{ {font13} color: {orange}; }}
.settings-mcp-resource-divider {{ background-color: {cardBorder}; min-height: 1px; }}
.settings-mcp-resource-caption {{ {font11} color: {secondary}; }}
.settings-mcp-resource-mime {{ {font10} color: {tertiary}; }}
.settings-mcp-resource-loading {{ {font13} color: {secondary}; }}
textview.settings-mcp-resource-text, textview.settings-mcp-resource-text > text {{ background: none; color: {primary};
                                                                                 font-family: monospace; font-size: 13px; }}
)",
                     fmt::arg("font10", font(10, 400)), fmt::arg("font11", font(11, 400)),
                     fmt::arg("font12", font(12, 400)), fmt::arg("font13", font(13, 400)),
                     fmt::arg("secondary", themeCssColor(style.secondaryText)),
                     fmt::arg("tertiary", themeCssColor(style.tertiaryText)),
                     fmt::arg("primary", themeCssColor(style.primaryText)),
                     fmt::arg("cardBorder", themeCssColor(style.cardBorder)),
                     fmt::arg("orange", themeCssColor(kResourceWarningOrange)));
}

// The server's text as GTK can show it: invalid UTF-8 is replaced, never passed on.
std::string resourceShownText(const std::string& text) {
  char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string shown(valid);
  g_free(valid);
  return shown;
}

// The words for a single byte, beside the count formats of the table.
constexpr SettingsText kResourceOneByte{"settings.extensions.mcp.resource.oneByte"};
constexpr SettingsText kResourceBinaryOneByte{"settings.extensions.mcp.resource.binaryOneByte"};

std::string resourceByteText(const SettingsText& one, const SettingsText& many, WayfernLanguage language,
                             std::int64_t count) {
  return settingsCountText(one, many, static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), language);
}

GtkWidget* resourceLabel(const std::string& text, const char* cssClass, bool selectable = false) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_text(GTK_LABEL(label), resourceShownText(text).c_str());
  gtk_label_set_use_markup(GTK_LABEL(label), FALSE);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_selectable(GTK_LABEL(label), selectable ? TRUE : FALSE);
  if (cssClass) gtk_widget_add_css_class(label, cssClass);
  return label;
}

GtkWidget* resourceSymbolLabel(const char* iconName, const std::string& text, const char* cssClass) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  if (cssClass) gtk_widget_add_css_class(row, cssClass);
  gtk_box_append(GTK_BOX(row), gtk_image_new_from_icon_name(iconName));
  GtkWidget* label = resourceLabel(text, nullptr);
  gtk_box_append(GTK_BOX(row), label);
  return row;
}

GtkWidget* resourceFlexibleSpace() {
  GtkWidget* space = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_vexpand(space, TRUE);
  return space;
}

// One entry: its URI and MIME type, then the text in full or the blob's size.
GtkWidget* resourceEntry(const AgentMcpResourceContent& content, WayfernLanguage language) {
  GtkWidget* entry = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  GtkWidget* metadata = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_box_append(GTK_BOX(metadata), resourceLabel(content.uri, "settings-mcp-resource-caption"));
  if (content.mimeType) gtk_box_append(GTK_BOX(metadata), resourceLabel(*content.mimeType, "settings-mcp-resource-mime"));
  gtk_box_append(GTK_BOX(entry), metadata);
  if (content.kind == AgentMcpResourceContent::Kind::text) {
    // Selectable, not editable, one buffer holding the whole text.
    GtkWidget* text = gtk_text_view_new();
    gtk_widget_add_css_class(text, "settings-mcp-resource-text");
    gtk_text_view_set_editable(GTK_TEXT_VIEW(text), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(text), FALSE);
    gtk_text_view_set_monospace(GTK_TEXT_VIEW(text), TRUE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text), GTK_WRAP_WORD_CHAR);
    gtk_widget_set_hexpand(text, TRUE);
    const std::string shown = resourceShownText(content.body);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text)), shown.c_str(),
                             static_cast<int>(shown.size()));
    gtk_box_append(GTK_BOX(entry), text);
    // In a scrolled column GTK lays the view out at no height until its lines are measured and then
    // does not lay it out again: asked again each frame until it has its height.
    gtk_widget_add_tick_callback(text, +[](GtkWidget* view, GdkFrameClock*, gpointer) -> gboolean {
      if (gtk_widget_get_height(view) > 0) return G_SOURCE_REMOVE;
      gtk_widget_queue_resize(view);
      return G_SOURCE_CONTINUE;
    }, nullptr, nullptr);
  } else {
    gtk_box_append(GTK_BOX(entry), resourceSymbolLabel("package-x-generic-symbolic",
                                                       resourceByteText(kResourceBinaryOneByte, kSettingsExtensionsMcpResourceBinary, language,
                                                                        static_cast<std::int64_t>(content.body.size())),
                                                       "settings-mcp-resource-caption"));
  }
  return entry;
}

}  // namespace

SettingsMcpResourceView::SettingsMcpResourceView(std::shared_ptr<SettingsMcpResourceViewer> viewer,
                                                 WayfernLanguage language)
    : viewer_(std::move(viewer)), language_(language), root_(gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing)) {
  SettingsStyleSheet::apply();
  installThemeStyleSheet("settings-mcp-resource-styles", &mcpResourceCss);
  g_object_ref_sink(root_);
  gtk_widget_add_css_class(root_, "settings-canvas");
  gtk_widget_set_size_request(root_, minimumWidth, minimumHeight);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
  gtk_widget_set_margin_start(column, inset);
  gtk_widget_set_margin_end(column, inset);
  gtk_widget_set_margin_top(column, inset);
  gtk_widget_set_margin_bottom(column, inset);
  gtk_widget_set_vexpand(column, TRUE);
  gtk_box_append(GTK_BOX(root_), column);

  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  GtkWidget* titles = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_widget_set_hexpand(titles, TRUE);
  gtk_widget_set_valign(titles, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(titles), resourceLabel(viewer_->title(), "settings-page-title"));
  gtk_box_append(GTK_BOX(titles), resourceLabel(viewer_->uri(), "settings-mcp-resource-uri", true));
  gtk_box_append(GTK_BOX(header), titles);
  close_ = SettingsActionButtonStyle::button(settingsText(kCommonClose, language_), SettingsActionButtonStyle::Role::standard);
  gtk_widget_set_valign(close_, GTK_ALIGN_CENTER);
  g_signal_connect(close_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                     // Last: closing may end the sheet that holds this view.
                     static_cast<SettingsMcpResourceView*>(self)->viewer_->close();
                   }),
                   this);
  gtk_box_append(GTK_BOX(header), close_);
  gtk_box_append(GTK_BOX(column), header);

  gtk_box_append(GTK_BOX(column),
                 resourceSymbolLabel("security-low-symbolic", settingsText(kSettingsExtensionsMcpResourceUntrusted, language_),
                                     "settings-mcp-resource-warning"));
  GtkWidget* divider = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_add_css_class(divider, "settings-mcp-resource-divider");
  gtk_widget_set_hexpand(divider, TRUE);
  gtk_box_append(GTK_BOX(column), divider);

  phaseArea_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
  gtk_widget_set_vexpand(phaseArea_, TRUE);
  gtk_box_append(GTK_BOX(column), phaseArea_);

  observation_ = viewer_->addObserver([this] { showPhase(); });
  showPhase();
}

SettingsMcpResourceView::~SettingsMcpResourceView() {
  viewer_->removeObserver(observation_);
  g_signal_handlers_disconnect_by_data(close_, this);
  if (buildTick_ != 0) gtk_widget_remove_tick_callback(scroll_, buildTick_);
  if (scroll_) g_signal_handlers_disconnect_by_data(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll_)), this);
  // Whatever still shows the widgets keeps them, no longer calling back.
  g_object_unref(root_);
}

void SettingsMcpResourceView::showPhase() {
  while (GtkWidget* child = gtk_widget_get_first_child(phaseArea_)) gtk_box_remove(GTK_BOX(phaseArea_), child);
  refresh_ = list_ = scroll_ = sizeCaption_ = nullptr;
  switch (viewer_->phase()) {
    case ResourcePhase::loading: {
      gtk_box_append(GTK_BOX(phaseArea_), resourceFlexibleSpace());
      GtkWidget* progress = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
      gtk_widget_set_halign(progress, GTK_ALIGN_CENTER);
      GtkWidget* spinner = gtk_spinner_new();
      gtk_spinner_start(GTK_SPINNER(spinner));
      const std::string loading = settingsText(kSettingsExtensionsMcpResourceLoading, language_);
      gtk_accessible_update_property(GTK_ACCESSIBLE(spinner), GTK_ACCESSIBLE_PROPERTY_LABEL, loading.c_str(), -1);
      gtk_box_append(GTK_BOX(progress), spinner);
      gtk_box_append(GTK_BOX(progress), resourceLabel(loading, "settings-mcp-resource-loading"));
      gtk_box_append(GTK_BOX(phaseArea_), progress);
      gtk_box_append(GTK_BOX(phaseArea_), resourceFlexibleSpace());
      return;
    }
    case ResourcePhase::failed: {
      GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
      GtkWidget* failure = SettingsFailureLabel::make(language_);
      gtk_widget_set_hexpand(failure, TRUE);
      gtk_widget_set_valign(failure, GTK_ALIGN_CENTER);
      gtk_box_append(GTK_BOX(row), failure);
      // The refresh rebuilds this area; the click's emission keeps the button alive until it returns.
      refresh_ = SettingsRefreshButton::make(language_, [viewer = std::weak_ptr(viewer_)] {
        if (const auto alive = viewer.lock()) alive->refresh();
      });
      gtk_box_append(GTK_BOX(row), refresh_);
      gtk_box_append(GTK_BOX(phaseArea_), row);
      gtk_box_append(GTK_BOX(phaseArea_), resourceFlexibleSpace());
      return;
    }
    case ResourcePhase::ready:
      gtk_box_append(GTK_BOX(phaseArea_), makeReady());
      sizeCaption_ = resourceLabel(resourceByteText(kResourceOneByte, kSettingsExtensionsMcpResourceSize, language_,
                                                    viewer_->result()->totalByteCount),
                                   "settings-mcp-resource-caption");
      gtk_box_append(GTK_BOX(phaseArea_), sizeCaption_);
      return;
  }
}

GtkWidget* SettingsMcpResourceView::makeReady() {
  builtEntries_ = 0;
  buildTick_ = 0;
  list_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
  gtk_widget_set_valign(list_, GTK_ALIGN_START);
  scroll_ = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll_), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
  nameScrolledWindowParts(scroll_, viewer_->title());
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroll_), FALSE);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroll_), list_);
  gtk_widget_set_vexpand(scroll_, TRUE);
  GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll_));
  for (const char* signal : {"changed", "value-changed"}) {
    g_signal_connect(adjustment, signal, G_CALLBACK(+[](GtkAdjustment*, gpointer self) {
                       static_cast<SettingsMcpResourceView*>(self)->scheduleEntries();
                     }),
                     this);
  }
  scheduleEntries();
  return scroll_;
}

void SettingsMcpResourceView::scheduleEntries() {
  if (buildTick_ != 0 || builtEntries_ == viewer_->result()->contents.size()) return;
  // Once per frame, so that each decision sees the layout of the entry built before.
  buildTick_ = gtk_widget_add_tick_callback(scroll_, +[](GtkWidget*, GdkFrameClock*, gpointer self) -> gboolean {
    auto& view = *static_cast<SettingsMcpResourceView*>(self);
    if (view.buildNextEntry()) return G_SOURCE_CONTINUE;
    view.buildTick_ = 0;
    return G_SOURCE_REMOVE;
  }, this, nullptr);
}

bool SettingsMcpResourceView::buildNextEntry() {
  const auto& contents = viewer_->result()->contents;
  if (builtEntries_ == contents.size()) return false;
  GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll_));
  const double page = gtk_adjustment_get_page_size(adjustment);
  if (page <= 0) return true;  // not laid out yet
  const double below = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_value(adjustment) - page;
  if (below > page) return false;
  gtk_box_append(GTK_BOX(list_), resourceEntry(contents[builtEntries_], language_));
  ++builtEntries_;
  return builtEntries_ < contents.size();
}

}  // namespace wayfern
