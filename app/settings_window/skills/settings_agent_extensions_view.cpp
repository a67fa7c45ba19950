#include "app/settings_window/skills/settings_agent_extensions_view.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_card.hpp"
#include "app/settings_window/controls/settings_failure_label.hpp"
#include "app/settings_window/controls/settings_refresh_button.hpp"
#include "app/settings_window/skills/settings_skills_disclosure_style.hpp"
#include "app/settings_window/skills/settings_skills_style_sheet.hpp"
#include "app/settings_window/style/settings_icons.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

namespace {

constexpr int kSkillsRowSpacing = 8;  // between a failure label, the flexible space and its button

GtkWidget* skillsLabel(const std::string& text, const char* cssClass) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_widget_set_halign(label, GTK_ALIGN_START);
  gtk_widget_add_css_class(label, cssClass);
  return label;
}

GtkWidget* flexibleSpace() {
  GtkWidget* space = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(space, TRUE);
  return space;
}

// The failure label, flexible space and a refresh button, centred in one row.
GtkWidget* failureRow(WayfernLanguage language, GtkWidget* refreshButton) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSkillsRowSpacing);
  gtk_widget_set_hexpand(row, TRUE);
  GtkWidget* label = SettingsFailureLabel::make(language);
  gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(row), label);
  gtk_box_append(GTK_BOX(row), flexibleSpace());
  gtk_widget_set_valign(refreshButton, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(row), refreshButton);
  return row;
}

void clearChildren(GtkWidget* box) {
  while (GtkWidget* child = gtk_widget_get_first_child(box)) gtk_box_remove(GTK_BOX(box), child);
}

}  // namespace

SettingsAgentExtensionsView::SettingsAgentExtensionsView(std::shared_ptr<SettingsAgentExtensionsPage> page, Parts parts,
                                                         WayfernLanguage language)
    : page_(std::move(page)), language_(language) {
  SettingsSkillsStyleSheet::apply();

  widgets_.pageRefreshButton = SettingsRefreshButton::make(language_, [page = page_] { page->refresh(); });
  widgets_.pageFailureCard = SettingsCard::make(SettingsCard::Style::compact, failureRow(language_,
                                                                                         widgets_.pageRefreshButton));
  scroll_.append(widgets_.pageFailureCard);
  widgets_.operationFailureCard = SettingsCard::make(SettingsCard::Style::compact,
                                                     SettingsFailureLabel::make(language_));
  scroll_.append(widgets_.operationFailureCard);

  appendSection(parts.makeBrowserIntegrationSection);
  appendSection(parts.makeOfficeToolsSection);

  widgets_.skillsContent = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(widgets_.skillsContent, 12);
  gtk_widget_set_hexpand(widgets_.skillsContent, TRUE);
  widgets_.skillsGroup = SettingsSkillsDisclosureStyle::make(
      skillsLabel(settingsText(kSettingsExtensionsSkills, language_), "settings-skills-title"), widgets_.skillsContent);
  widgets_.skillsCard = SettingsCard::make(SettingsCard::Style::spacious, widgets_.skillsGroup);
  scroll_.append(widgets_.skillsCard);

  appendSection(parts.makeMcpConfigurationSection);
  appendSection(parts.makePluginManagementSection);

  observation_ = page_->addObserver([this] { render(); });
  render();

  // Each showing starts the first load; the page going away ends it.
  g_signal_connect(widget(), "map", G_CALLBACK(+[](GtkWidget*, gpointer view) {
                     static_cast<SettingsAgentExtensionsView*>(view)->startShown();
                   }),
                   this);
  g_signal_connect(widget(), "unmap", G_CALLBACK(+[](GtkWidget*, gpointer view) {
                     static_cast<SettingsAgentExtensionsView*>(view)->shownTask_.reset();
                   }),
                   this);
  // The window may take the widgets down before this view goes, or the other way round.
  g_signal_connect(widget(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer view) {
                     static_cast<SettingsAgentExtensionsView*>(view)->widgetsDestroyed_ = true;
                   }),
                   this);
}

SettingsAgentExtensionsView::~SettingsAgentExtensionsView() {
  page_->removeObserver(observation_);
  if (toggleSyncSource_ != 0) g_source_remove(toggleSyncSource_);
  if (!widgetsDestroyed_) {
    g_signal_handlers_disconnect_by_data(widget(), this);
    for (const auto& [path, drawn] : drawnRows_) g_signal_handlers_disconnect_by_data(drawn.toggle, this);
  }
  shownTask_.reset();
}

void SettingsAgentExtensionsView::appendSection(const std::function<SettingsPageContent()>& make) {
  if (!make) return;
  SettingsPageContent section = make();
  if (!section.widget) return;
  sectionOwners_.push_back(std::move(section.owner));
  scroll_.append(section.widget);
}

void SettingsAgentExtensionsView::startShown() { shownTask_ = page_->startShown(); }

void SettingsAgentExtensionsView::render() {
  const SettingsAgentExtensionsContent content = page_->content();
  gtk_widget_set_visible(widgets_.pageFailureCard, content.showsPageFailure);
  gtk_widget_set_visible(widgets_.operationFailureCard, content.showsOperationFailure);
  if (drawnSkills_ != content.skills) drawSkills(content.skills);
}

void SettingsAgentExtensionsView::drawSkills(const SettingsSkillsContent& skills) {
  for (const auto& [path, drawn] : drawnRows_) g_signal_handlers_disconnect_by_data(drawn.toggle, this);
  drawnRows_.clear();
  clearChildren(widgets_.skillsContent);
  widgets_.skillsFailureRow = widgets_.skillsRefreshButton = widgets_.loadingIndicator = widgets_.emptyLabel = nullptr;

  if (skills.showsFailureRow) {
    widgets_.skillsRefreshButton = SettingsRefreshButton::make(language_, [page = page_] { page->refreshSkills(); });
    gtk_widget_set_sensitive(widgets_.skillsRefreshButton, skills.refreshEnabled);
    widgets_.skillsFailureRow = failureRow(language_, widgets_.skillsRefreshButton);
    gtk_box_append(GTK_BOX(widgets_.skillsContent), widgets_.skillsFailureRow);
  }
  switch (skills.body) {
    case SettingsSkillsContent::Body::rows:
      for (const auto& row : skills.rows) gtk_box_append(GTK_BOX(widgets_.skillsContent), makeSkillRow(row));
      break;
    case SettingsSkillsContent::Body::loading: {
      widgets_.loadingIndicator = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSkillsRowSpacing);
      GtkWidget* spinner = gtk_spinner_new();
      gtk_spinner_start(GTK_SPINNER(spinner));
      gtk_box_append(GTK_BOX(widgets_.loadingIndicator), spinner);
      gtk_box_append(GTK_BOX(widgets_.loadingIndicator),
                     skillsLabel(settingsText(kSettingsExtensionsLoading, language_), "settings-skills-loading"));
      gtk_box_append(GTK_BOX(widgets_.skillsContent), widgets_.loadingIndicator);
      break;
    }
    case SettingsSkillsContent::Body::empty: {
      widgets_.emptyLabel = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
      gtk_widget_add_css_class(widgets_.emptyLabel, "settings-skills-empty");
      gtk_widget_set_hexpand(widgets_.emptyLabel, TRUE);
      gtk_widget_set_margin_top(widgets_.emptyLabel, 6);
      gtk_widget_set_margin_bottom(widgets_.emptyLabel, 6);
      GtkWidget* symbol = gtk_image_new_from_icon_name(settingsIconName("shippingbox"));
      gtk_accessible_update_state(GTK_ACCESSIBLE(symbol), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
      gtk_box_append(GTK_BOX(widgets_.emptyLabel), symbol);
      gtk_box_append(GTK_BOX(widgets_.emptyLabel),
                     skillsLabel(settingsText(kSettingsExtensionsSkillsEmpty, language_), "settings-skills-empty"));
      gtk_box_append(GTK_BOX(widgets_.skillsContent), widgets_.emptyLabel);
      break;
    }
  }
  drawnSkills_ = skills;
}

GtkWidget* SettingsAgentExtensionsView::makeSkillRow(const SettingsSkillRow& row) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_margin_top(box, 4);
  gtk_widget_set_margin_bottom(box, 4);

  GtkWidget* lines = gtk_box_new(GTK_ORIENTATION_VERTICAL, 3);
  gtk_widget_set_hexpand(lines, TRUE);
  gtk_widget_set_valign(lines, GTK_ALIGN_START);
  GtkWidget* name = skillsLabel(row.skill.name, "settings-skill-name");
  gtk_label_set_wrap(GTK_LABEL(name), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(name), PANGO_WRAP_WORD_CHAR);
  gtk_box_append(GTK_BOX(lines), name);
  if (!row.skill.description.empty()) {
    GtkWidget* description = skillsLabel(row.skill.description, "settings-skill-description");
    gtk_label_set_wrap(GTK_LABEL(description), TRUE);
    gtk_label_set_wrap_mode(GTK_LABEL(description), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_lines(GTK_LABEL(description), 3);
    gtk_label_set_ellipsize(GTK_LABEL(description), PANGO_ELLIPSIZE_END);
    // A wrapping label asks for the width of its longest word only; the row gives it the rest.
    gtk_label_set_width_chars(GTK_LABEL(description), 1);
    gtk_box_append(GTK_BOX(lines), description);
  }
  gtk_box_append(GTK_BOX(lines), skillsLabel(settingsText(row.scopeText, language_), "settings-skill-scope"));
  gtk_box_append(GTK_BOX(box), lines);

  DrawnSkill drawn{.row = box};
  if (row.isPending) {
    drawn.progress = gtk_spinner_new();
    gtk_spinner_start(GTK_SPINNER(drawn.progress));
    gtk_widget_set_valign(drawn.progress, GTK_ALIGN_START);
    gtk_box_append(GTK_BOX(box), drawn.progress);
  }

  drawn.toggle = gtk_switch_new();
  gtk_switch_set_active(GTK_SWITCH(drawn.toggle), row.skill.enabled);
  gtk_switch_set_state(GTK_SWITCH(drawn.toggle), row.skill.enabled);
  gtk_widget_set_valign(drawn.toggle, GTK_ALIGN_START);
  gtk_widget_set_sensitive(drawn.toggle, !row.isPending);
  const std::string accessibleName = settingsText(kSettingsExtensionsSkillEnabled, language_);
  gtk_accessible_update_property(GTK_ACCESSIBLE(drawn.toggle), GTK_ACCESSIBLE_PROPERTY_LABEL, accessibleName.c_str(), -1);
  g_object_set_data_full(G_OBJECT(drawn.toggle), "settings-skill-path", g_strdup(row.skill.path.c_str()), g_free);
  // The switch's own state change is refused: it shows the handle's state once the handle holds it.
  g_signal_connect(drawn.toggle, "state-set", G_CALLBACK(+[](GtkSwitch* toggle, gboolean state, gpointer data) -> gboolean {
                     auto* view = static_cast<SettingsAgentExtensionsView*>(data);
                     if (view->syncingToggles_) return FALSE;
                     const std::string path = static_cast<const char*>(g_object_get_data(G_OBJECT(toggle), "settings-skill-path"));
                     for (const auto& shown : view->drawnSkills_->rows) {
                       if (shown.skill.path == path) view->page_->setSkillEnabled(shown.skill, state != FALSE);
                     }
                     view->scheduleToggleSync();
                     return TRUE;
                   }),
                   this);
  gtk_box_append(GTK_BOX(box), drawn.toggle);
  drawnRows_[row.skill.path] = drawn;
  return box;
}

void SettingsAgentExtensionsView::scheduleToggleSync() {
  if (toggleSyncSource_ != 0) return;
  toggleSyncSource_ = g_idle_add(+[](gpointer data) -> gboolean {
    auto* view = static_cast<SettingsAgentExtensionsView*>(data);
    view->toggleSyncSource_ = 0;
    view->syncToggles();
    return G_SOURCE_REMOVE;
  }, this);
}

void SettingsAgentExtensionsView::syncToggles() {
  syncingToggles_ = true;
  for (const auto& row : drawnSkills_->rows) {
    const auto drawn = drawnRows_.find(row.skill.path);
    if (drawn == drawnRows_.end()) continue;
    gtk_switch_set_active(GTK_SWITCH(drawn->second.toggle), row.skill.enabled);
    gtk_switch_set_state(GTK_SWITCH(drawn->second.toggle), row.skill.enabled);
  }
  syncingToggles_ = false;
}

GtkWidget* SettingsAgentExtensionsView::skillRow(const std::string& path) const {
  const auto drawn = drawnRows_.find(path);
  return drawn == drawnRows_.end() ? nullptr : drawn->second.row;
}

GtkWidget* SettingsAgentExtensionsView::skillToggle(const std::string& path) const {
  const auto drawn = drawnRows_.find(path);
  return drawn == drawnRows_.end() ? nullptr : drawn->second.toggle;
}

GtkWidget* SettingsAgentExtensionsView::skillProgress(const std::string& path) const {
  const auto drawn = drawnRows_.find(path);
  return drawn == drawnRows_.end() ? nullptr : drawn->second.progress;
}

}  // namespace wayfern
