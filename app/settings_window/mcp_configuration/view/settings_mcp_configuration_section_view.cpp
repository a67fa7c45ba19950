#include "app/settings_window/mcp_configuration/view/settings_mcp_configuration_section_view.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/controls/settings_card.hpp"
#include "app/settings_window/controls/settings_failure_label.hpp"
#include "app/settings_window/controls/settings_refresh_button.hpp"
#include "app/settings_window/mcp_configuration/view/settings_agent_mcp_server_row.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_configuration_block_view.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_deletion_dialog.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_view_style_sheet.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_view_widgets.hpp"
#include "app/settings_window/style/settings_icons.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using SectionConfigured = SettingsMcpConfigurationSectionContent::Configured;

GtkWidget* sectionSpacer() {
  GtkWidget* spacer = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(spacer, TRUE);
  return spacer;
}

// The desktop's handler of the address (a browser for http and https, the only ones that reach here).
void openSectionWebsite(const std::string& url) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    g_warning("The MCP server's website could not be opened: %s", error ? error->message : "no handler");
    g_clear_error(&error);
  }
}

GtkWidget* sectionEmptyLabel(WayfernLanguage language) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_add_css_class(row, "settings-mcp-empty");
  gtk_widget_set_hexpand(row, TRUE);
  gtk_widget_set_name(row, "settingsMcpEmpty");
  GtkWidget* icon = gtk_image_new_from_icon_name(settingsIconName("network"));
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);  // the words say it
  gtk_box_append(GTK_BOX(row), icon);
  gtk_box_append(GTK_BOX(row), settingsMcpLabel(settingsText(kSettingsExtensionsMcpConfigurationEmpty, language),
                                                "settings-mcp-empty"));
  return row;
}

GtkWidget* sectionLoadingRow(WayfernLanguage language) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_name(row, "settingsMcpLoading");
  GtkWidget* spinner = gtk_spinner_new();
  gtk_spinner_start(GTK_SPINNER(spinner));
  gtk_box_append(GTK_BOX(row), spinner);
  gtk_box_append(GTK_BOX(row), settingsMcpLabel(settingsText(kSettingsExtensionsLoading, language), "settings-mcp-detail"));
  return row;
}

}  // namespace

SettingsMcpConfigurationSectionView::SettingsMcpConfigurationSectionView(
    std::shared_ptr<AgentExtensionSettingsHandle> handle, boost::asio::any_io_executor mainExecutor,
    WayfernLanguage language, SettingsMcpSectionPresenters presenters)
    : handle_(std::move(handle)),
      mainExecutor_(std::move(mainExecutor)),
      language_(language),
      presenters_(std::move(presenters)),
      section_(std::make_shared<SettingsMcpConfigurationSection>(handle_, mainExecutor_)),
      self_(std::make_shared<SettingsMcpConfigurationSectionView*>(this)) {
  SettingsMcpViewStyleSheet::apply();
  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
  gtk_box_append(GTK_BOX(header), settingsMcpLabel(settingsText(kSettingsExtensionsMcp, language_), "settings-mcp-title"));
  GtkWidget* spacer = sectionSpacer();
  gtk_widget_set_size_request(spacer, 16, -1);
  gtk_box_append(GTK_BOX(header), spacer);
  widgets_.restart = SettingsActionButtonStyle::button(settingsText(kSettingsExtensionsMcpRestart, language_),
                                                       SettingsActionButtonStyle::Role::standard);
  gtk_widget_set_name(widgets_.restart, "settingsMcpRestart");
  onSettingsButtonClicked(widgets_.restart, whileAlive([](auto& view) { view.section_->restart(); }));
  widgets_.add = settingsMcpIconButton(settingsIconName("plus"), settingsText(kSettingsExtensionsMcpConfigurationAdd, language_),
                                       SettingsActionButtonStyle::Role::standard);
  gtk_widget_set_name(widgets_.add, "settingsMcpAdd");
  onSettingsButtonClicked(widgets_.add, whileAlive([](auto& view) { view.section_->add(); }));
  gtk_box_append(GTK_BOX(header), widgets_.restart);
  gtk_box_append(GTK_BOX(header), widgets_.add);
  gtk_widget_set_hexpand(header, TRUE);

  widgets_.list = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_widget_set_hexpand(column, TRUE);
  gtk_box_append(GTK_BOX(column), header);
  gtk_box_append(GTK_BOX(column), widgets_.list);
  widgets_.card = g_object_ref_sink(SettingsCard::make(SettingsCard::Style::spacious, column));
  gtk_widget_set_name(widgets_.card, "settingsMcpSection");

  observation_ = section_->addObserver([this] { scheduleUpdate(); });
  update();
  shownTask_.emplace(mainExecutor_, [](std::shared_ptr<SettingsMcpConfigurationSection> section) -> boost::asio::awaitable<void> {
    co_await section->shown();
  }(section_));
}

SettingsMcpConfigurationSectionView::~SettingsMcpConfigurationSectionView() {
  shownTask_.reset();
  section_->removeObserver(observation_);
  if (pendingUpdate_ != 0) g_source_remove(pendingUpdate_);
  dialogs_.deletionDialog.reset();
  dialogs_.editor.reset();
  dialogs_.resourceViewer.reset();
  g_object_unref(widgets_.card);
}

GtkWidget* SettingsMcpConfigurationSectionView::deletionDialog() const {
  return dialogs_.deletionDialog ? dialogs_.deletionDialog->dialog() : nullptr;
}

std::function<void()> SettingsMcpConfigurationSectionView::whileAlive(
    std::function<void(SettingsMcpConfigurationSectionView&)> work) const {
  return [self = std::weak_ptr(self_), work = std::move(work)] {
    if (const auto view = self.lock()) work(**view);
  };
}

void SettingsMcpConfigurationSectionView::scheduleUpdate() {
  if (pendingUpdate_ != 0) return;
  // Ahead of layout and drawing, so a change shows in the next frame; a burst of changes draws once.
  pendingUpdate_ = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      +[](gpointer data) -> gboolean {
        auto& view = *static_cast<SettingsMcpConfigurationSectionView*>(data);
        view.pendingUpdate_ = 0;
        view.update();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void SettingsMcpConfigurationSectionView::update() {
  ListSources sources{section_->content(),
                      {handle_->mcpStartupStatuses(), handle_->awaitingOAuthServerNames(), handle_->pendingOAuthServerNames()}};
  gtk_widget_set_sensitive(widgets_.restart, sources.content.restartEnabled);
  gtk_widget_set_sensitive(widgets_.add, sources.content.addEnabled);
  if (drawnList_.sources != sources) {
    updateList(sources);
    drawnList_.sources = std::move(sources);
  }
  updateEditor();
  updateDeletion();
}

void SettingsMcpConfigurationSectionView::updateEditor() {
  const auto& draft = section_->draft();
  if (!draft) {
    dialogs_.editorDraft.reset();
    dialogs_.editor.reset();
    return;
  }
  if (dialogs_.editorDraft == draft->id) return;
  // A new draft gets a sheet of its own.
  dialogs_.editor.reset();
  dialogs_.editorDraft = draft->id;
  if (presenters_.presentEditor) dialogs_.editor = presenters_.presentEditor(widgets_.card, section_);
}

void SettingsMcpConfigurationSectionView::updateDeletion() {
  const auto& pending = section_->pendingDeletion();
  if (!pending) {
    dialogs_.confirmedServer.reset();
    dialogs_.deletionDialog.reset();
    return;
  }
  // Asked once per request: after Delete the server stays pending until its removal ends.
  if (dialogs_.confirmedServer == pending) return;
  dialogs_.confirmedServer = pending;
  dialogs_.deletionDialog = std::make_unique<SettingsMcpDeletionDialog>(
      widgets_.card, pending->name, language_,
      SettingsMcpDeletionDialog::Answers{
          .confirm = whileAlive([](auto& view) { view.section_->confirmDeletion(); }),
          .cancel = whileAlive([](auto& view) { view.section_->setDeletionPresented(false); })});
}

void SettingsMcpConfigurationSectionView::updateList(const ListSources& sources) {
  const auto& content = sources.content;
  for (GtkWidget* notice : std::exchange(drawnList_.notices, {})) gtk_box_remove(GTK_BOX(widgets_.list), notice);

  // The rows in order, each from its own server's part of the handle's members.
  std::vector<std::pair<std::string, RowInputs>> wanted;
  const auto rowSources = [&](const std::string& name) {
    SettingsMcpServerRowSources own;
    if (const auto status = sources.rows.startupStatuses.find(name); status != sources.rows.startupStatuses.end()) {
      own.startupStatuses.insert(*status);
    }
    if (sources.rows.awaitingOAuthServerNames.contains(name)) own.awaitingOAuthServerNames.insert(name);
    if (sources.rows.pendingOAuthServerNames.contains(name)) own.pendingOAuthServerNames.insert(name);
    return own;
  };
  const auto want = [&](const std::string& name, RowInputs inputs) {
    // A name the runtime reported twice gets a row per report.
    std::string key = name;
    for (int repeat = 2; std::ranges::any_of(wanted, [&](const auto& row) { return row.first == key; }); ++repeat) {
      key = name + "#" + std::to_string(repeat);
    }
    wanted.emplace_back(std::move(key), std::move(inputs));
  };
  if (content.configured == SectionConfigured::entries) {
    for (const auto& entry : content.entries) want(entry.block.server.name, {entry, std::nullopt, rowSources(entry.block.server.name)});
  }
  for (const auto& server : content.runtimeOnlyServers) want(server.name, {std::nullopt, server, rowSources(server.name)});

  std::map<std::string, DrawnRow> rows;
  for (auto& [key, inputs] : wanted) {
    auto drawn = drawnList_.rows.extract(key);
    if (!drawn.empty() && drawn.mapped().inputs == inputs) {
      rows.emplace(key, std::move(drawn.mapped()));
      continue;
    }
    if (!drawn.empty()) gtk_box_remove(GTK_BOX(widgets_.list), drawn.mapped().widget);
    GtkWidget* widget = rowWidget(inputs);
    rows.emplace(key, DrawnRow{std::move(inputs), widget});
  }
  for (const auto& [key, row] : drawnList_.rows) gtk_box_remove(GTK_BOX(widgets_.list), row.widget);
  drawnList_.rows = std::move(rows);

  GtkWidget* previous = nullptr;
  const auto place = [&](GtkWidget* widget) {
    if (gtk_widget_get_parent(widget) == widgets_.list) {
      gtk_box_reorder_child_after(GTK_BOX(widgets_.list), widget, previous);
    } else {
      gtk_box_insert_child_after(GTK_BOX(widgets_.list), widget, previous);
    }
    previous = widget;
  };
  const auto placeNotice = [&](GtkWidget* notice) {
    drawnList_.notices.push_back(notice);
    place(notice);
  };
  if (content.listFailureRow) placeNotice(failureRow(*content.listFailureRow, &SettingsMcpConfigurationSection::refreshList));
  if (content.configured == SectionConfigured::emptyLabel) placeNotice(sectionEmptyLabel(language_));
  if (content.configured == SectionConfigured::loading) placeNotice(sectionLoadingRow(language_));
  for (const auto& [key, inputs] : wanted) place(drawnList_.rows.at(key).widget);
  if (content.configurationFailureRow) {
    placeNotice(failureRow(*content.configurationFailureRow, &SettingsMcpConfigurationSection::refreshConfiguration));
  }
}

GtkWidget* SettingsMcpConfigurationSectionView::rowWidget(const RowInputs& inputs) {
  if (!inputs.configured) return serverRow(*inputs.runtimeOnly, true, nullptr, inputs.sources);
  const auto& entry = *inputs.configured;
  if (!entry.runtimeServer) return configuredDisclosure(entry);
  return serverRow(*entry.runtimeServer, entry.block.isEnabled, configurationBlock(entry.block), inputs.sources);
}

GtkWidget* SettingsMcpConfigurationSectionView::failureRow(const SettingsMcpFailureRow& row,
                                                           void (SettingsMcpConfigurationSection::*refresh)()) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_name(box, "settingsMcpFailureRow");
  gtk_box_append(GTK_BOX(box), SettingsFailureLabel::make(language_));
  gtk_box_append(GTK_BOX(box), sectionSpacer());
  GtkWidget* button =
      SettingsRefreshButton::make(language_, whileAlive([refresh](auto& view) { ((*view.section_).*refresh)(); }));
  gtk_widget_set_sensitive(button, row.refreshEnabled);
  gtk_box_append(GTK_BOX(box), button);
  return box;
}

GtkWidget* SettingsMcpConfigurationSectionView::configurationBlock(const SettingsMcpConfigurationBlock& block) {
  const auto withServer = [this, server = block.server](void (*work)(SettingsMcpConfigurationSection&,
                                                                     const AgentMcpConfiguredServer&)) {
    return whileAlive([server, work](auto& view) { work(*view.section_, server); });
  };
  return SettingsMcpConfigurationBlockView::make(
      block, language_,
      {.setEnabled =
           [self = std::weak_ptr(self_), server = block.server](bool enabled) {
             if (const auto view = self.lock()) (*view)->section_->setEnabled(server, enabled);
           },
       .edit = withServer([](auto& section, const auto& server) { section.edit(server); }),
       .requestDeletion = withServer([](auto& section, const auto& server) { section.requestDeletion(server); })});
}

GtkWidget* SettingsMcpConfigurationSectionView::serverRow(const AgentMcpServer& server, bool isEnabled,
                                                          GtkWidget* configurationContent,
                                                          const SettingsMcpServerRowSources& sources) {
  const std::weak_ptr self(self_);
  SettingsAgentMcpServerRow::Actions actions{
      .authenticate =
          [handle = handle_, executor = mainExecutor_](const AgentMcpServer& chosen) {
            foundation::spawnTask(
                executor, [handle, chosen]() -> boost::asio::awaitable<void> { co_await handle->authenticate(chosen); },
                "MCP server sign-in");
          },
      .openResource =
          [self](const AgentMcpServer& owner, const AgentMcpResource& resource) {
            const auto view = self.lock();
            if (!view || !(*view)->presenters_.presentResource) return;
            // One viewer at a time: the one shown before closes.
            (*view)->dialogs_.resourceViewer.reset();
            (*view)->dialogs_.resourceViewer = (*view)->presenters_.presentResource((*view)->widgets_.card, owner,
                                                                                    resource);
          },
      .openWebsite = presenters_.openURL ? presenters_.openURL : std::function<void(const std::string&)>(openSectionWebsite),
      .expandedChanged = rememberExpansion(server.name)};
  return SettingsAgentMcpServerRow::make({.server = server,
                                          .isEnabled = isEnabled,
                                          .sources = sources,
                                          .configurationContent = configurationContent,
                                          .expanded = drawnList_.expandedRows.contains(server.name),
                                          .language = language_},
                                         std::move(actions));
}

std::function<void(bool)> SettingsMcpConfigurationSectionView::rememberExpansion(std::string serverName) const {
  return [self = std::weak_ptr(self_), serverName = std::move(serverName)](bool expanded) {
    const auto view = self.lock();
    if (!view) return;
    if (expanded) {
      (*view)->drawnList_.expandedRows.insert(serverName);
    } else {
      (*view)->drawnList_.expandedRows.erase(serverName);
    }
  };
}

GtkWidget* SettingsMcpConfigurationSectionView::configuredDisclosure(const SettingsMcpConfiguredServerEntry& entry) {
  GtkWidget* label = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* name = settingsMcpLabel(entry.block.server.name, "settings-mcp-body");
  gtk_widget_set_hexpand(name, TRUE);
  gtk_box_append(GTK_BOX(label), name);
  GtkWidget* status = settingsMcpLabel(settingsText(SettingsText{entry.statusTextKey}, language_), "settings-mcp-detail");
  gtk_widget_set_name(status, "settingsMcpStatusText");
  gtk_box_append(GTK_BOX(label), status);
  GtkWidget* block = configurationBlock(entry.block);
  gtk_widget_set_margin_top(block, 8);
  GtkWidget* expander = gtk_expander_new(nullptr);
  gtk_widget_add_css_class(expander, "settings-mcp-disclosure");
  gtk_widget_set_name(expander, entry.block.server.name.c_str());
  gtk_expander_set_label_widget(GTK_EXPANDER(expander), label);
  gtk_expander_set_child(GTK_EXPANDER(expander), block);
  const std::string& serverName = entry.block.server.name;
  gtk_expander_set_expanded(GTK_EXPANDER(expander), drawnList_.expandedRows.contains(serverName));
  settingsMcpOnExpandedChanged(expander, rememberExpansion(serverName));
  return expander;
}

}  // namespace wayfern
