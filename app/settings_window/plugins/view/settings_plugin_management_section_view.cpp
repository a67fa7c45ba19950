#include "app/settings_window/plugins/view/settings_plugin_management_section_view.hpp"

#include <gtk/gtk.h>

#include <limits>
#include <utility>

#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/controls/settings_card.hpp"
#include "app/settings_window/controls/settings_detail_scroll_view.hpp"
#include "app/settings_window/controls/settings_failure_label.hpp"
#include "app/settings_window/controls/settings_refresh_button.hpp"
#include "app/settings_window/controls/settings_selection_menu.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_view_widgets.hpp"
#include "app/settings_window/plugins/view/settings_culled_rows_box.hpp"
#include "app/settings_window/plugins/view/settings_keyed_rows.hpp"
#include "app/settings_window/plugins/view/settings_plugin_rows.hpp"
#include "app/settings_window/plugins/view/settings_plugin_section_sheets.hpp"
#include "app/settings_window/plugins/view/settings_plugin_view_style_sheet.hpp"
#include "app/settings_window/style/settings_icons.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

struct SettingsPluginManagementSectionView::PluginRowInputs {
  AgentPluginSummary plugin;
  SettingsPluginRowPresentation row;
  friend bool operator==(const PluginRowInputs&, const PluginRowInputs&) = default;
};

struct SettingsPluginManagementSectionView::MarketplaceRowInputs {
  std::string name;
  SettingsMarketplaceRowPresentation row;
  friend bool operator==(const MarketplaceRowInputs&, const MarketplaceRowInputs&) = default;
};

struct SettingsPluginManagementSectionView::State {
  GtkWidget* installedList_ = nullptr;
  GtkWidget* filterRow_ = nullptr;
  GtkWidget* availableList_ = nullptr;
  GtkWidget* marketplaceList_ = nullptr;
  GtkWidget* loadErrorsList_ = nullptr;
  std::unique_ptr<SettingsKeyedRows<PluginRowInputs>> installedRows_;
  std::unique_ptr<SettingsKeyedRows<PluginRowInputs>> availableRows_;
  std::unique_ptr<SettingsKeyedRows<MarketplaceRowInputs>> marketplaceRows_;
  std::unique_ptr<CategoryMenuInputs> drawnCategoryMenu_;
  std::unique_ptr<SettingsSelectionMenu<std::string>> categoryMenu_;
  std::optional<std::vector<AgentPluginMarketplaceLoadError>> drawnLoadErrors_;
  std::optional<std::string> detailPlugin_;  // the key of the plugin whose sheet is open
  std::shared_ptr<void> detailSheet_;
  std::optional<foundation::OwnedTask<void>> detailTask_;
  std::optional<foundation::Uuid> editorDraft_;
  std::unique_ptr<SettingsPluginMarketplaceEditorSheet> editor_;
  std::optional<AgentPluginMarketplace> askedRemoval_;
  std::unique_ptr<SettingsMarketplaceRemovalDialog> removalDialog_;
  unsigned pendingUpdate_ = 0;
  int pendingPriority_ = 0;
  bool rowsComplete_ = true;
  std::uint64_t observation_ = 0;
  std::optional<foundation::OwnedTask<void>> shownTask_;
  GtkWidget* failureRefresh_ = nullptr;
};

struct SettingsPluginManagementSectionView::CategoryMenuInputs {
  std::vector<std::string> categories;
  std::string selection;
  friend bool operator==(const CategoryMenuInputs&, const CategoryMenuInputs&) = default;
};

namespace {

constexpr int kIconSize = 36;
// New rows a drawing builds per list; the rest follow once that drawing is on screen.
constexpr std::size_t kRowsPerDrawing = 24;

GtkWidget* flexibleSpace(int minimum = 0) {
  GtkWidget* space = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(space, TRUE);
  gtk_widget_set_size_request(space, minimum, -1);
  return space;
}

GtkWidget* stack(int spacing) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
  gtk_widget_set_hexpand(box, TRUE);
  return box;
}

// A label with a symbol before it, at the leading edge.
GtkWidget* symbolLabel(const char* symbol, const std::string& text, const char* styleClass) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_add_css_class(row, styleClass);
  gtk_widget_set_hexpand(row, TRUE);
  GtkWidget* icon = gtk_image_new_from_icon_name(settingsIconName(symbol));
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);  // the words say it
  gtk_box_append(GTK_BOX(row), icon);
  gtk_box_append(GTK_BOX(row), settingsMcpLabel(text, styleClass, true));
  return row;
}

// The empty-state label of the lists: its text is set when it shows.
GtkWidget* emptyStateLabel(const char* name) {
  GtkWidget* row = symbolLabel("shippingbox", "", "settings-plugin-empty");
  gtk_widget_set_name(row, name);
  return row;
}

void setEmptyStateText(GtkWidget* row, const std::string& text) {
  gtk_label_set_text(GTK_LABEL(gtk_widget_get_last_child(row)), text.c_str());
}

GtkWidget* header(GtkWidget* title, GtkWidget* trailing) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  gtk_widget_set_valign(trailing, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(row), title);
  gtk_box_append(GTK_BOX(row), flexibleSpace(16));
  gtk_box_append(GTK_BOX(row), trailing);
  return row;
}

}  // namespace

SettingsPluginManagementSectionView::SettingsPluginManagementSectionView(
    std::shared_ptr<SettingsPluginManagementSection> section, boost::asio::any_io_executor mainExecutor,
    WayfernLanguage language, SettingsPluginSectionPresenters presenters)
    : section_(std::move(section)),
      mainExecutor_(std::move(mainExecutor)),
      language_(language),
      presenters_(std::move(presenters)),
      self_(std::make_shared<SettingsPluginManagementSectionView*>(this)),
      state_(std::make_unique<State>()) {
  SettingsPluginViewStyleSheet::apply();
  buildCards();
  state_->observation_ = section_->addObserver([this] { scheduleUpdate(); });
  // The automatic updates and the reload triggers run while the section is on screen.
  g_signal_connect_swapped(column_, "map", G_CALLBACK(+[](gpointer data) {
                             auto& view = *static_cast<SettingsPluginManagementSectionView*>(data);
                             view.state_->shownTask_.emplace(view.mainExecutor_, view.section_->shown());
                           }),
                           this);
  g_signal_connect_swapped(column_, "unmap", G_CALLBACK(+[](gpointer data) {
                             static_cast<SettingsPluginManagementSectionView*>(data)->state_->shownTask_.reset();
                           }),
                           this);
  update();
}

SettingsPluginManagementSectionView::~SettingsPluginManagementSectionView() {
  g_signal_handlers_disconnect_by_data(column_, this);
  state_->shownTask_.reset();
  section_->removeObserver(state_->observation_);
  if (state_->pendingUpdate_ != 0) g_source_remove(state_->pendingUpdate_);
  state_->removalDialog_.reset();
  state_->editor_.reset();
  state_->detailTask_.reset();
  state_->detailSheet_.reset();
  state_->installedRows_.reset();
  state_->availableRows_.reset();
  state_->marketplaceRows_.reset();
  state_->categoryMenu_.reset();
  g_object_unref(column_);
}

void SettingsPluginManagementSectionView::buildCards() {
  column_ = g_object_ref_sink(stack(SettingsDetailScrollView::spacing));
  gtk_widget_set_name(column_, "settingsPluginSection");
  const auto title = [this](const SettingsText& text) {
    return settingsMcpLabel(settingsText(text, language_), "settings-plugin-title");
  };
  const auto footer = [this](const SettingsText& text) {
    return settingsMcpLabel(settingsText(text, language_), "settings-plugin-footer", true);
  };
  const auto refreshButton = [this] {
    return SettingsRefreshButton::make(language_, whileAlive([](auto& view) { view.section_->refresh(); }));
  };

  // 1: installed plugins.
  GtkWidget* installed = stack(16);
  gtk_box_append(GTK_BOX(installed), title(kSettingsExtensionsPluginsInstalledTitle));
  state_->installedList_ = settingsCulledRowsBox(12);
  parts_.installedLoading = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_name(parts_.installedLoading, "settingsPluginsLoading");
  GtkWidget* spinner = gtk_spinner_new();
  gtk_spinner_start(GTK_SPINNER(spinner));
  gtk_box_append(GTK_BOX(parts_.installedLoading), spinner);
  gtk_box_append(GTK_BOX(parts_.installedLoading),
                 settingsMcpLabel(settingsText(kSettingsExtensionsLoading, language_), "settings-plugin-description"));
  parts_.installedEmpty = emptyStateLabel("settingsPluginsInstalledEmpty");
  setEmptyStateText(parts_.installedEmpty, settingsText(kSettingsExtensionsPluginsInstalledEmpty, language_));
  gtk_box_append(GTK_BOX(state_->installedList_), parts_.installedLoading);
  gtk_box_append(GTK_BOX(state_->installedList_), parts_.installedEmpty);
  gtk_box_append(GTK_BOX(installed), state_->installedList_);
  state_->installedRows_ = std::make_unique<SettingsKeyedRows<PluginRowInputs>>(state_->installedList_);
  parts_.installedCard = SettingsCard::make(SettingsCard::Style::spacious, installed);
  gtk_widget_set_name(parts_.installedCard, "settingsPluginsInstalledCard");

  // 2: available plugins.
  GtkWidget* available = stack(16);
  parts_.availableRefresh = refreshButton();
  gtk_widget_set_name(parts_.availableRefresh, "settingsPluginsRefresh");
  gtk_box_append(GTK_BOX(available), header(title(kSettingsExtensionsPluginsAvailableTitle), parts_.availableRefresh));
  parts_.availableBody = stack(12);
  state_->filterRow_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
  parts_.search = gtk_entry_new();
  gtk_widget_set_name(parts_.search, "settingsPluginsSearch");
  gtk_widget_set_hexpand(parts_.search, TRUE);
  const auto searchName = settingsText(kSettingsExtensionsPluginsSearch, language_);
  gtk_entry_set_placeholder_text(GTK_ENTRY(parts_.search), searchName.c_str());
  // A placeholder is no name: a screen reader reads the field by the same words.
  gtk_accessible_update_property(GTK_ACCESSIBLE(parts_.search), GTK_ACCESSIBLE_PROPERTY_LABEL, searchName.c_str(), -1);
  g_signal_connect(parts_.search, "changed", G_CALLBACK(+[](GtkEditable* editable, gpointer data) {
                     auto& view = *static_cast<SettingsPluginManagementSectionView*>(data);
                     view.section_->setSearchQuery(gtk_editable_get_text(editable));
                   }),
                   this);
  gtk_box_append(GTK_BOX(state_->filterRow_), parts_.search);
  gtk_box_append(GTK_BOX(parts_.availableBody), state_->filterRow_);
  state_->availableList_ = settingsCulledRowsBox(12);
  parts_.availableEmpty = emptyStateLabel("settingsPluginsAvailableEmpty");
  gtk_box_append(GTK_BOX(state_->availableList_), parts_.availableEmpty);
  state_->availableRows_ = std::make_unique<SettingsKeyedRows<PluginRowInputs>>(state_->availableList_);
  gtk_box_append(GTK_BOX(parts_.availableBody), state_->availableList_);
  parts_.partialFailure =
      symbolLabel("exclamationmark.triangle", settingsText(kSettingsExtensionsMarketplacePartialFailure, language_),
                  "settings-plugin-partial");
  gtk_widget_set_name(parts_.partialFailure, "settingsPluginsPartialFailure");
  gtk_box_append(GTK_BOX(parts_.availableBody), parts_.partialFailure);
  gtk_box_append(GTK_BOX(available), parts_.availableBody);
  gtk_box_append(GTK_BOX(available), footer(kSettingsExtensionsPluginsAvailableFooter));
  parts_.availableCard = SettingsCard::make(SettingsCard::Style::spacious, available);
  gtk_widget_set_name(parts_.availableCard, "settingsPluginsAvailableCard");

  // 3: marketplaces.
  GtkWidget* marketplaces = stack(16);
  parts_.add =
      settingsMcpIconButton(settingsIconName("plus"), settingsText(kSettingsExtensionsMarketplaceAdd, language_),
                            SettingsActionButtonStyle::Role::standard);
  gtk_widget_set_name(parts_.add, "settingsMarketplaceAdd");
  onSettingsButtonClicked(parts_.add, whileAlive([](auto& view) { view.section_->addMarketplace(); }));
  gtk_box_append(GTK_BOX(marketplaces), header(title(kSettingsExtensionsMarketplace), parts_.add));
  parts_.marketplacesBody = stack(12);
  state_->marketplaceList_ = parts_.marketplacesBody;
  parts_.marketplacesEmpty = emptyStateLabel("settingsMarketplacesEmpty");
  setEmptyStateText(parts_.marketplacesEmpty, settingsText(kSettingsExtensionsMarketplaceEmpty, language_));
  gtk_box_append(GTK_BOX(state_->marketplaceList_), parts_.marketplacesEmpty);
  state_->marketplaceRows_ = std::make_unique<SettingsKeyedRows<MarketplaceRowInputs>>(state_->marketplaceList_);
  gtk_box_append(GTK_BOX(marketplaces), parts_.marketplacesBody);
  gtk_box_append(GTK_BOX(marketplaces), footer(kSettingsExtensionsMarketplaceFooter));
  parts_.marketplacesCard = SettingsCard::make(SettingsCard::Style::spacious, marketplaces);
  gtk_widget_set_name(parts_.marketplacesCard, "settingsMarketplacesCard");

  // 4: marketplaces that failed to load.
  GtkWidget* loadErrors = stack(16);
  gtk_box_append(GTK_BOX(loadErrors), title(kSettingsExtensionsMarketplacePartialFailure));
  state_->loadErrorsList_ = stack(12);
  gtk_box_append(GTK_BOX(loadErrors), state_->loadErrorsList_);
  parts_.loadErrorsCard = SettingsCard::make(SettingsCard::Style::spacious, loadErrors);
  gtk_widget_set_name(parts_.loadErrorsCard, "settingsMarketplaceLoadErrorsCard");

  // 5: failure.
  GtkWidget* failure = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_hexpand(failure, TRUE);
  gtk_box_append(GTK_BOX(failure), SettingsFailureLabel::make(language_));
  gtk_box_append(GTK_BOX(failure), flexibleSpace());
  state_->failureRefresh_ = refreshButton();
  gtk_widget_set_name(state_->failureRefresh_, "settingsPluginsFailureRefresh");
  gtk_box_append(GTK_BOX(failure), state_->failureRefresh_);
  parts_.failureCard = SettingsCard::make(SettingsCard::Style::compact, failure);
  gtk_widget_set_name(parts_.failureCard, "settingsPluginsFailureCard");

  for (GtkWidget* card : {parts_.installedCard, parts_.availableCard, parts_.marketplacesCard, parts_.loadErrorsCard,
                          parts_.failureCard}) {
    gtk_box_append(GTK_BOX(column_), card);
  }
}

std::function<void()> SettingsPluginManagementSectionView::whileAlive(
    std::function<void(SettingsPluginManagementSectionView&)> work) const {
  return [self = std::weak_ptr(self_), work = std::move(work)] {
    if (const auto view = self.lock()) work(**view);
  };
}

void SettingsPluginManagementSectionView::scheduleUpdate() { scheduleDrawing(G_PRIORITY_HIGH_IDLE); }

void SettingsPluginManagementSectionView::scheduleDrawing(int priority) {
  if (state_->pendingUpdate_ != 0) {
    if (state_->pendingPriority_ <= priority) return;
    g_source_remove(std::exchange(state_->pendingUpdate_, 0));
  }
  state_->pendingPriority_ = priority;
  state_->pendingUpdate_ = g_idle_add_full(
      priority,
      +[](gpointer data) -> gboolean {
        auto& view = *static_cast<SettingsPluginManagementSectionView*>(data);
        view.state_->pendingUpdate_ = 0;
        view.update();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void SettingsPluginManagementSectionView::update() {
  if (state_->pendingUpdate_ != 0) g_source_remove(std::exchange(state_->pendingUpdate_, 0));
  state_->rowsComplete_ = true;
  const auto content = section_->content();
  updateInstalled(content);
  updateAvailable(content);
  updateMarketplaces(content);
  updateLoadErrors(content);
  gtk_widget_set_visible(parts_.failureCard, content.failure.has_value());
  gtk_widget_set_sensitive(state_->failureRefresh_, content.failure && content.failure->refreshEnabled);
  updateDetail();
  updateEditor();
  updateRemoval();
  // Changes draw ahead of layout, so they show in the next frame (a burst of them draws once); the rows
  // left to build follow after the frame that shows those built so far.
  if (!state_->rowsComplete_) scheduleDrawing(G_PRIORITY_DEFAULT_IDLE);
}

std::vector<std::pair<std::string, SettingsPluginManagementSectionView::PluginRowInputs>>
SettingsPluginManagementSectionView::pluginRows(const std::vector<AgentPluginSummary>& plugins) const {
  std::vector<std::pair<std::string, PluginRowInputs>> rows;
  rows.reserve(plugins.size());
  for (const auto& plugin : plugins) {
    auto row = SettingsPluginRowPresentation::make(plugin, section_->rowState(plugin), language_);
    rows.emplace_back(pluginKey(plugin), PluginRowInputs{plugin, std::move(row)});
  }
  return rows;
}

GtkWidget* SettingsPluginManagementSectionView::pluginRow(const PluginRowInputs& inputs) {
  GtkWidget* icon =
      presenters_.makeIcon ? presenters_.makeIcon(inputs.plugin, kIconSize) : settingsPluginSymbolTile(kIconSize);
  return makeSettingsPluginRow(
      inputs.row, icon,
      {.install = whileAlive([plugin = inputs.plugin](auto& view) { view.section_->install(plugin); }),
       .showDetails = whileAlive([plugin = inputs.plugin](auto& view) { view.section_->showDetails(plugin); })},
      language_);
}

void SettingsPluginManagementSectionView::updateInstalled(const SettingsPluginManagementContent& content) {
  using Shown = SettingsPluginManagementContent::Installed::State;
  gtk_widget_set_visible(parts_.installedLoading, content.installed.state == Shown::loading);
  gtk_widget_set_visible(parts_.installedEmpty, content.installed.state == Shown::empty);
  const auto build = [this](const PluginRowInputs& inputs) { return pluginRow(inputs); };
  state_->rowsComplete_ &= state_->installedRows_->show(pluginRows(content.installed.plugins), parts_.installedEmpty,
                                                        build, kRowsPerDrawing);
}

void SettingsPluginManagementSectionView::updateAvailable(const SettingsPluginManagementContent& content) {
  gtk_widget_set_sensitive(parts_.availableRefresh, content.available.refreshEnabled);
  const auto& list = content.available.list;
  gtk_widget_set_visible(parts_.availableBody, list.has_value());
  const auto build = [this](const PluginRowInputs& inputs) { return pluginRow(inputs); };
  if (!list) {
    state_->availableRows_->show({}, parts_.availableEmpty, build, 0);
    return;
  }
  updateCategoryMenu(*list);
  gtk_widget_set_visible(parts_.availableEmpty, list->emptyText.has_value());
  if (list->emptyText) setEmptyStateText(parts_.availableEmpty, settingsText(*list->emptyText, language_));
  state_->rowsComplete_ &=
      state_->availableRows_->show(pluginRows(list->plugins), parts_.availableEmpty, build, kRowsPerDrawing);
  gtk_widget_set_visible(parts_.partialFailure, list->partialFailureNotice);
}

void SettingsPluginManagementSectionView::updateCategoryMenu(
    const SettingsPluginManagementContent::AvailableList& list) {
  CategoryMenuInputs inputs{list.categories, section_->selectedPluginCategory()};
  if (state_->drawnCategoryMenu_ && *state_->drawnCategoryMenu_ == inputs) return;
  const std::string all = settingsText(kSettingsExtensionsPluginsCategoryAll, language_);
  SettingsSelectionMenu<std::string>::Contents menu{
      .accessibilityTitle = settingsText(kSettingsExtensionsPluginsCategory, language_),
      .selection = inputs.selection,
      .selectionTitle = inputs.selection.empty() ? all : inputs.selection,
      .options = {{"", all}},
      .isDisabled = inputs.categories.empty()};
  for (const auto& category : inputs.categories) menu.options.push_back({category, category});
  if (state_->categoryMenu_) gtk_box_remove(GTK_BOX(state_->filterRow_), state_->categoryMenu_->widget());
  state_->categoryMenu_ = std::make_unique<SettingsSelectionMenu<std::string>>(
      std::move(menu), [self = std::weak_ptr(self_)](const std::string& category) {
        const auto view = self.lock();
        // Only a new choice counts.
        if (view && category != (*view)->section_->selectedPluginCategory())
          (*view)->section_->selectCategory(category);
      });
  gtk_widget_set_size_request(state_->categoryMenu_->widget(), 190, -1);
  gtk_widget_set_name(state_->categoryMenu_->widget(), "settingsPluginsCategory");
  gtk_box_append(GTK_BOX(state_->filterRow_), state_->categoryMenu_->widget());
  state_->drawnCategoryMenu_ = std::make_unique<CategoryMenuInputs>(std::move(inputs));
}

void SettingsPluginManagementSectionView::updateMarketplaces(const SettingsPluginManagementContent& content) {
  const auto& marketplaces = content.marketplaces;
  gtk_widget_set_sensitive(parts_.add, marketplaces.addEnabled);
  gtk_widget_set_visible(parts_.marketplacesBody, marketplaces.listed);
  gtk_widget_set_visible(parts_.marketplacesEmpty, marketplaces.listed && marketplaces.marketplaces.empty());
  std::vector<std::pair<std::string, MarketplaceRowInputs>> rows;
  for (const AgentPluginMarketplace* marketplace : marketplaces.marketplaces) {
    rows.emplace_back(marketplace->name,
                      MarketplaceRowInputs{marketplace->name,
                                           SettingsMarketplaceRowPresentation::make(
                                               *marketplace, section_->isMarketplaceBusy(*marketplace), language_)});
  }
  const auto build = [this](const MarketplaceRowInputs& inputs) {
    return makeSettingsMarketplaceRow(inputs.row, whileAlive([name = inputs.name](auto& view) {
                                        // The marketplace as the catalog holds it now.
                                        const auto& catalog = view.section_->model()->catalog();
                                        if (!catalog) return;
                                        for (const auto& marketplace : catalog->marketplaces) {
                                          if (marketplace.name == name)
                                            return view.section_->requestRemoval(marketplace);
                                        }
                                      }),
                                      language_);
  };
  // Few enough to build at once.
  state_->marketplaceRows_->show(std::move(rows), parts_.marketplacesEmpty, build,
                                 std::numeric_limits<std::size_t>::max());
}

void SettingsPluginManagementSectionView::updateLoadErrors(const SettingsPluginManagementContent& content) {
  gtk_widget_set_visible(parts_.loadErrorsCard, content.loadErrors.has_value());
  if (state_->drawnLoadErrors_ == content.loadErrors) return;
  state_->drawnLoadErrors_ = content.loadErrors;
  while (GtkWidget* child = gtk_widget_get_first_child(state_->loadErrorsList_))
    gtk_box_remove(GTK_BOX(state_->loadErrorsList_), child);
  if (!content.loadErrors) return;
  for (const auto& error : *content.loadErrors) {
    GtkWidget* entry = stack(3);
    gtk_box_append(GTK_BOX(entry), settingsMcpSelectableLabel(error.path, "settings-plugin-error-path"));
    gtk_box_append(GTK_BOX(entry), settingsMcpSelectableLabel(error.message, "settings-plugin-error-message"));
    gtk_box_append(GTK_BOX(state_->loadErrorsList_), entry);
  }
}

void SettingsPluginManagementSectionView::updateDetail() {
  const auto& selected = section_->selectedPlugin();
  if (!selected) {
    state_->detailPlugin_.reset();
    state_->detailTask_.reset();
    state_->detailSheet_.reset();
    return;
  }
  const std::string key = pluginKey(*selected);
  if (state_->detailPlugin_ == key) return;
  state_->detailTask_.reset();
  state_->detailSheet_.reset();
  if (!presenters_.presentDetail) {
    // Nothing to show the details in: the selection goes, so the button works again.
    section_->dismissDetails();
    return;
  }
  state_->detailPlugin_ = key;
  state_->detailSheet_ = presenters_.presentDetail(column_, *selected, section_->model(),
                                                   whileAlive([](auto& view) { view.section_->dismissDetails(); }));
  state_->detailTask_.emplace(mainExecutor_, section_->model()->loadDetail(*selected));
}

void SettingsPluginManagementSectionView::updateEditor() {
  const auto& draft = section_->marketplaceDraft();
  if (!draft) {
    state_->editorDraft_.reset();
    state_->editor_.reset();
    return;
  }
  if (state_->editorDraft_ == draft->id) {
    state_->editor_->follow();
    return;
  }
  state_->editor_.reset();
  state_->editorDraft_ = draft->id;
  state_->editor_ = std::make_unique<SettingsPluginMarketplaceEditorSheet>(column_, section_, mainExecutor_, language_);
}

void SettingsPluginManagementSectionView::updateRemoval() {
  const auto& pending = section_->pendingMarketplaceRemoval();
  if (!pending) {
    state_->askedRemoval_.reset();
    state_->removalDialog_.reset();
    return;
  }
  if (state_->askedRemoval_ == pending) return;
  state_->askedRemoval_ = pending;
  state_->removalDialog_ = std::make_unique<SettingsMarketplaceRemovalDialog>(
      column_, language_,
      whileAlive([](auto& view) {
        // The Remove button keeps the window's focus, and its row is drawn again as the removal starts:
        // GTK 4.8 then moved the focus on from the freed button and failed a check.
        if (GtkRoot* root = gtk_widget_get_root(view.column_)) gtk_root_set_focus(root, nullptr);
        view.section_->confirmRemoval();
      }),
      whileAlive([](auto& view) { view.section_->dismissRemoval(); }));
}

GtkWidget* SettingsPluginManagementSectionView::installedRow(const std::string& key) const {
  return state_->installedRows_->row(key);
}

GtkWidget* SettingsPluginManagementSectionView::availableRow(const std::string& key) const {
  return state_->availableRows_->row(key);
}

GtkWidget* SettingsPluginManagementSectionView::marketplaceRow(const std::string& name) const {
  return state_->marketplaceRows_->row(name);
}

bool SettingsPluginManagementSectionView::rowsPending() const { return !state_->rowsComplete_; }

const SettingsSelectionMenu<std::string>* SettingsPluginManagementSectionView::categoryMenu() const {
  return state_->categoryMenu_.get();
}

const SettingsPluginMarketplaceEditorSheet* SettingsPluginManagementSectionView::editorSheet() const {
  return state_->editor_.get();
}

GtkWidget* SettingsPluginManagementSectionView::removalDialog() const {
  return state_->removalDialog_ ? state_->removalDialog_->dialog() : nullptr;
}

}  // namespace wayfern
